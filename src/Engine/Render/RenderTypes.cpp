/*
 * Converts colours between float channels and bytes or hex text; parsing ends in FromBytes, so
 * parsed channels lie in 0 … 1, while the byte getters share ToByte.
 */
#include "Engine/Render/RenderTypes.h"

#include <algorithm>
#include <cmath>

namespace Kiln {
namespace {

uint8_t ToByte(float channel) {
  // Clamped before the cast, which would otherwise wrap: 1.2 gives 255, not 50.
  float clamped = std::clamp(channel, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Color Color::FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// out is written only on success, so a refused text leaves the caller's colour alone.
bool Color::TryParseHex(std::string_view text, Color& out) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  int digits[8];
  // Checked before the loop, so digits cannot overflow.
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    digits[i] = HexDigit(text[i]);
    if (digits[i] < 0) return false;
  }
  if (text.size() == 3) {
    // Times 17 repeats the digit: 8 becomes 136, which is 0x88.
    out = FromBytes(static_cast<uint8_t>(digits[0] * 17), static_cast<uint8_t>(digits[1] * 17),
                    static_cast<uint8_t>(digits[2] * 17));
    return true;
  }
  auto byteAt = [&](int i) { return static_cast<uint8_t>(digits[i] * 16 + digits[i + 1]); };
  // Six digits leave digits[6] and digits[7] unset, so byteAt(6) runs only for eight.
  out = FromBytes(byteAt(0), byteAt(2), byteAt(4), text.size() == 8 ? byteAt(6) : 255);
  return true;
}

uint8_t Color::R8() const { return ToByte(r); }
uint8_t Color::G8() const { return ToByte(g); }
uint8_t Color::B8() const { return ToByte(b); }
uint8_t Color::A8() const { return ToByte(a); }

Color Color::Lerp(const Color& other, float t) const {
  // t is not clamped; values outside 0 … 1 extrapolate.
  return Color{r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t};
}

}  // namespace Kiln
