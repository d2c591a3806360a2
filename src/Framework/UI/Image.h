#pragma once
// A filled rectangle: plain, or the shared rounded sprite nine-sliced into a rounded rectangle, optionally
// drawn only in part (fill amount) for progress bars and radial timers.

#include "Framework/UI/Graphic.h"

namespace Brindle {

class Image final : public Graphic {
 public:
  // What the image draws.
  enum class SpriteKind { None, Rounded };
  // How much of it is drawn.
  enum class Type { Simple, Filled };
  // Direction of a partial fill.
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  // Border of the rounded sprite in sprite pixels and its pixels per unit.
  static constexpr float RoundedBorderPixels = 16.0f;
  static constexpr float RoundedPixelsPerUnit = 100.0f;

  SpriteKind sprite = SpriteKind::None;
  // Scales the sprite's pixels per unit: the rounded corners are 16 · refPPU / (100 · multiplier) units.
  float pixelsPerUnitMultiplier = 1.0f;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;

  // Drawn fraction of a filled image, 0-1.
  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float value);
  // Corner radius of a rounded image in canvas units, for a canvas with referencePixelsPerUnit.
  float CornerRadiusUnits(float referencePixelsPerUnit) const;

  void Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
            float scaleFactor) override;

 private:
  float fillAmount = 1.0f;
};

}  // namespace Brindle
