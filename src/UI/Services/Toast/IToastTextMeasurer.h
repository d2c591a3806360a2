#pragma once
// The text measurements toast layout needs, in canvas units. The game's measurer uses the engine's text
// layout; tests use a fixed-width one.

#include <string_view>

#include "Engine/Render/TextEngine.h"

namespace Brindle {

class IToastTextMeasurer {
 public:
  virtual ~IToastTextMeasurer() = default;
  // Lays the text out at wrapWidth (<= 0: no wrapping) with the style's font size and line spacing; widths,
  // heights and line metrics come back in the same units as the font size.
  virtual Kiln::TextLayout Layout(std::string_view text, const Kiln::TextStyle& style, float wrapWidth) = 0;
};

}  // namespace Brindle
