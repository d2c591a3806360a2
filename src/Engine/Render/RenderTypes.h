#pragma once
// Small value types shared by the drawing API: colours, screen points, rectangles and circles.
//
// Screen space is the output in pixels: origin at the top-left corner, x to the right, y downwards.
// Coordinates are floats so that shapes keep sub-pixel placement: pixel (x, y) is the square from (x, y) to
// (x + 1, y + 1), and a shape covers each pixel by the part of that square it overlaps.

#include <cstdint>
#include <string_view>

namespace Kiln {

// A pixel coordinate from a float that may be anything a stage file or a transform produced (huge, infinite or
// NaN): held within ±2^30 so that it and sums of two such values fit an int; NaN gives 0.
constexpr int PixelCoordinate(float value) {
  constexpr float Limit = 1073741824.0f;
  if (!(value == value)) return 0;
  if (value <= -Limit) return -1073741824;
  if (value >= Limit) return 1073741824;
  return static_cast<int>(value);
}

// A colour with straight (not premultiplied) alpha; every channel in 0 … 1.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  // The colour from 8-bit channels.
  static Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
  // Parses "#RGB", "#RRGGBB" or "#RRGGBBAA" (the '#' may be left out); false for anything else.
  static bool TryParseHex(std::string_view text, Color& out);
  // The same colour with another alpha.
  Color WithAlpha(float alpha) const { return Color{r, g, b, alpha}; }
  // True when the colour covers what is below completely (drawn without blending).
  bool IsOpaque() const { return a >= 1.0f; }
  // True when nothing would be drawn (alpha at or below 0).
  bool IsInvisible() const { return a <= 0.0f; }
  // Channel as a byte, rounded and clamped.
  uint8_t R8() const;
  uint8_t G8() const;
  uint8_t B8() const;
  uint8_t A8() const;
  // Linear blend from this colour (t = 0) to other (t = 1), every channel including alpha.
  Color Lerp(const Color& other, float t) const;
  bool operator==(const Color&) const = default;
};

// A point or vector in pixels (screen space) or world units, as the caller states.
struct PointF {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const PointF&) const = default;
};

// An axis-aligned rectangle: top-left corner (x, y) and size (w, h), in pixels.
struct RectF {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;

  float Right() const { return x + w; }
  float Bottom() const { return y + h; }
  bool Contains(PointF p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  bool operator==(const RectF&) const = default;
};

// A circle in pixels.
struct CircleF {
  PointF center;
  float radius = 0.0f;
};

// Horizontal placement of text lines inside their box.
enum class HorizontalAlign { Left, Center, Right };
// Vertical placement of a text block inside its box.
enum class VerticalAlign { Top, Middle, Bottom };

}  // namespace Kiln
