#pragma once
// Text in the world: drawn at its object's world position (the centre of its box), sorted with the
// sprites. Sizes are world units and follow the camera's zoom and the object's scale (the larger of x and
// y); the text turns with the object's rotation about its position. Rich text as TextEngine describes.

#include <string>

#include "Engine/Render/TextEngine.h"
#include "Engine/Render/WorldRenderer.h"
#include "Engine/Vector.h"

namespace Kiln {

class TextRenderer : public WorldRenderer {
 public:
  // The text (UTF-8).
  const std::string& Text() const { return text; }
  // Sets the text.
  void SetText(std::string value) { text = std::move(value); }
  // Font size in world units.
  float FontSize() const { return fontSize; }
  // Sets the font size (world units).
  void SetFontSize(float worldUnits) { fontSize = worldUnits; }
  // Box size in world units, centred on the object; text wraps at its width when wrapping is on.
  Vector2 BoxSize() const { return boxSize; }
  // Sets the box size (world units).
  void SetBoxSize(Vector2 value) { boxSize = value; }
  // Colour, alignment, wrapping, line spacing and line limit (fontSize here is ignored).
  const TextStyle& Style() const { return style; }
  // Sets the style.
  void SetStyle(const TextStyle& value) { style = value; }
  // Sets the colour only.
  void SetColor(const Color& value) { style.color = value; }

  void Draw(Renderer& renderer, const OrthoCamera& camera, std::span<const ScreenShape* const> masks) override;

 private:
  std::string text;
  float fontSize = 0.5f;
  Vector2 boxSize{4.0f, 1.0f};
  TextStyle style = [] {
    TextStyle centred;
    centred.horizontalAlign = HorizontalAlign::Center;
    centred.verticalAlign = VerticalAlign::Middle;
    return centred;
  }();
};

}  // namespace Kiln
