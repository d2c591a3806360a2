#pragma once
// How a canvas turns screen pixels into canvas units. With ScaleWithScreenSize (the game's setting) the
// factor is exp(lerp(log(w / refW), log(h / refH), match)) for a screen of w × h pixels, so a 1080 × 1920
// layout fills any portrait screen; ConstantPixelSize uses scaleFactor as is.

#include "Engine/Component.h"
#include "Engine/Vector.h"

namespace Brindle {

class CanvasScaler final : public Kiln::Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
  enum class Unit { Centimeters, Millimeters, Inches, Points, Picas };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Kiln::Vector2 referenceResolution{1080.0f, 1920.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0: match the width, 1: match the height.
  float matchWidthOrHeight = 0.5f;
  // Factor of ConstantPixelSize.
  float scaleFactor = 1.0f;
  // Canvas units per sprite pixel at 100 sprite pixels per unit.
  float referencePixelsPerUnit = 100.0f;
  Unit physicalUnit = Unit::Points;
  float fallbackScreenDPI = 96.0f;
  float defaultSpriteDPI = 96.0f;

  // Pixels per canvas unit for a screen of width × height pixels.
  float ScaleFactorFor(float width, float height) const;
  // Copies every setting of another scaler.
  void CopySettingsFrom(const CanvasScaler& other);
};

}  // namespace Brindle
