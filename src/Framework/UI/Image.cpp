#include "Framework/UI/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/RectTransform.h"

namespace Brindle {

namespace {

// A radial fill clockwise from the top: the centre, then points along the rectangle's outline.
std::vector<Kiln::PointF> RadialPolygon(const Kiln::RectF& r, float amount) {
  const Kiln::PointF c{r.x + r.w / 2.0f, r.y + r.h / 2.0f};
  std::vector<Kiln::PointF> points{c};
  constexpr int steps = 64;
  const int count = std::max(1, static_cast<int>(std::ceil(steps * amount)));
  for (int i = 0; i <= count; ++i) {
    const float angle = 2.0f * std::numbers::pi_v<float> * amount * static_cast<float>(i) / count;
    const float dx = std::sin(angle);
    const float dy = -std::cos(angle);
    // Scale the direction to reach the rectangle's edge.
    const float tx = dx != 0.0f ? (r.w / 2.0f) / std::fabs(dx) : 1e9f;
    const float ty = dy != 0.0f ? (r.h / 2.0f) / std::fabs(dy) : 1e9f;
    const float t = std::min(tx, ty);
    points.push_back({c.x + dx * t, c.y + dy * t});
  }
  return points;
}

}  // namespace

void Image::SetFillAmount(float value) { fillAmount = std::clamp(value, 0.0f, 1.0f); }

float Image::CornerRadiusUnits(float referencePixelsPerUnit) const {
  const float multiplier = pixelsPerUnitMultiplier > 0.0f ? pixelsPerUnitMultiplier : 1.0f;
  return RoundedBorderPixels * referencePixelsPerUnit / (RoundedPixelsPerUnit * multiplier);
}

void Image::Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha, float scaleFactor) {
  const Kiln::Color color = DrawColor(inheritedAlpha);
  if (color.IsInvisible() || screenRect.w <= 0.0f || screenRect.h <= 0.0f) return;
  if (type == Type::Filled) {
    if (fillAmount <= 0.0f) return;
    Kiln::RectF part = screenRect;
    switch (fillMethod) {
      case FillMethod::Horizontal:
        part.w *= fillAmount;
        break;
      case FillMethod::Vertical:
        part.y += part.h * (1.0f - fillAmount);
        part.h *= fillAmount;
        break;
      case FillMethod::Radial360:
        if (fillAmount < 1.0f) {
          const auto points = RadialPolygon(screenRect, fillAmount);
          renderer.FillPolygon(points, color);
          return;
        }
        break;
    }
    renderer.FillRect(part, color);
    return;
  }
  if (sprite == SpriteKind::Rounded) {
    float referencePixelsPerUnit = 100.0f;
    if (const auto* rect = GetGameObject().GetComponent<RectTransform>()) {
      if (Canvas* root = rect->RootCanvas()) {
        if (const auto* scaler = root->GetComponent<CanvasScaler>()) referencePixelsPerUnit = scaler->referencePixelsPerUnit;
      }
    }
    renderer.DrawRoundedSprite(screenRect, CornerRadiusUnits(referencePixelsPerUnit) * scaleFactor, color);
    return;
  }
  renderer.FillRect(screenRect, color);
}

}  // namespace Brindle
