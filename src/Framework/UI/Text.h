#pragma once
// A text label drawn through the engine's text layout (rich-text tags <color>, <br>, <sprite> when
// richText). Sizes are canvas units; the label is laid out at its pixel size on screen and measured the same
// way, so what is measured is what is drawn.

#include <string>

#include "Engine/Render/TextEngine.h"
#include "Framework/UI/Graphic.h"

namespace Brindle {

class Text final : public Graphic {
 public:
  Text();

  std::string text;
  // Font size in canvas units.
  float fontSize = 36.0f;
  Kiln::HorizontalAlign horizontalAlign = Kiln::HorizontalAlign::Center;
  Kiln::VerticalAlign verticalAlign = Kiln::VerticalAlign::Middle;
  bool wordWrap = true;
  bool richText = true;
  // Extra line spacing, hundredths of the font size.
  float lineSpacing = 0.0f;
  // Lines shown at most; 0: all.
  int maxLines = 0;
  // Insets from the rectangle's edges, canvas units: left, right, top, bottom.
  float marginLeft = 0.0f;
  float marginRight = 0.0f;
  float marginTop = 0.0f;
  float marginBottom = 0.0f;

  // The style at a scale factor (pixels per canvas unit).
  Kiln::TextStyle StyleAt(float scaleFactor) const;
  // Width and height of the text without wrapping, canvas units.
  Kiln::Vector2 PreferredSize() const;
  // Height of the text wrapped at width (canvas units).
  float PreferredHeight(float width) const;
  // Pixels per canvas unit of the label's canvas (1 outside a canvas).
  float ScaleFactor() const;

  void Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
            float scaleFactor) override;
};

}  // namespace Brindle
