#include "Framework/UI/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace Brindle {

float CanvasScaler::ScaleFactorFor(float width, float height) const {
  if (uiScaleMode != ScaleMode::ScaleWithScreenSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  if (width <= 0.0f || height <= 0.0f || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) {
    return 1.0f;
  }
  const float wRatio = width / referenceResolution.x;
  const float hRatio = height / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(wRatio, hRatio);
    case ScreenMatchMode::Shrink:
      return std::max(wRatio, hRatio);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float logWidth = std::log(wRatio);
  const float logHeight = std::log(hRatio);
  return std::exp(logWidth + (logHeight - logWidth) * match);
}

void CanvasScaler::CopySettingsFrom(const CanvasScaler& other) {
  uiScaleMode = other.uiScaleMode;
  referenceResolution = other.referenceResolution;
  screenMatchMode = other.screenMatchMode;
  matchWidthOrHeight = other.matchWidthOrHeight;
  scaleFactor = other.scaleFactor;
  referencePixelsPerUnit = other.referencePixelsPerUnit;
  physicalUnit = other.physicalUnit;
  fallbackScreenDPI = other.fallbackScreenDPI;
  defaultSpriteDPI = other.defaultSpriteDPI;
}

}  // namespace Brindle
