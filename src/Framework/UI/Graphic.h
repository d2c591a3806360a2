#pragma once
// The base of everything the UI draws: a colour, a tint the owning button sets, and whether pointer presses
// hit it. Needs a RectTransform on its object (added on Awake when missing). Main thread only.

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"

namespace Kiln {
class Renderer;
}

namespace Brindle {

class RectTransform;

class Graphic : public Kiln::Component {
 public:
  // True: pointer presses that land on it are caught (and so never reach the board).
  bool raycastTarget = true;

  void Awake() override;

  // The graphic's colour (straight alpha).
  const Kiln::Color& GetColor() const { return color; }
  void SetColor(const Kiln::Color& value) { color = value; }
  // Multiplied into the colour when drawing (buttons tint their target graphic).
  const Kiln::Color& Tint() const { return tint; }
  void SetTint(const Kiln::Color& value) { tint = value; }
  // Colour × tint with the inherited alpha applied.
  Kiln::Color DrawColor(float inheritedAlpha) const;
  // The object's rectangle.
  RectTransform& Rect() const;

  // Draws the graphic into screenRect (pixels); inheritedAlpha from canvas groups; scaleFactor is pixels per
  // canvas unit.
  virtual void Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
                    float scaleFactor) = 0;

 private:
  Kiln::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  Kiln::Color tint{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace Brindle
