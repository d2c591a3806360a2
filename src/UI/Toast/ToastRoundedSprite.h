#pragma once
// The pixels of the toast's rounded background: a white 34 × 34 disc-cornered square whose 16-pixel
// borders nine-slice into a rounded rectangle of any size. Made once and shared by every toast view.

#include <cstdint>
#include <vector>

namespace Brindle {

class ToastRoundedSprite {
 public:
  static constexpr int Size = 34;
  // Nine-slice border on all four sides, pixels.
  static constexpr int Border = 16;
  static constexpr float PixelsPerUnit = 100.0f;

  // Size × Size RGBA pixels, top row first: white with alpha 255 · clamp(16.5 − √(dx² + dy²), 0, 1)
  // rounded half to even, where dx = max(|column + 0.5 − 17| − 1, 0) and dy likewise for the row.
  static const std::vector<uint8_t>& Pixels();
};

}  // namespace Brindle
