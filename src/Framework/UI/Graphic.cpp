#include "Framework/UI/Graphic.h"

#include "Engine/GameObject.h"
#include "Framework/UI/RectTransform.h"

namespace Brindle {

void Graphic::Awake() { RectTransform::Ensure(GetGameObject()); }

Kiln::Color Graphic::DrawColor(float inheritedAlpha) const {
  return Kiln::Color{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * inheritedAlpha};
}

RectTransform& Graphic::Rect() const { return *RectTransform::Ensure(GetGameObject()); }

}  // namespace Brindle
