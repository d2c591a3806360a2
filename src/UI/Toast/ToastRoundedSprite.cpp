/*
 * Computes the alpha of a white rounded square from each pixel's distance to the middle, on the
 * first request, and hands out the same buffer afterwards.
 */
#include "UI/Toast/ToastRoundedSprite.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace Brindle {

namespace {

std::vector<uint8_t> MakePixels() {
  std::vector<uint8_t> rgba(static_cast<size_t>(ToastRoundedSprite::Size) * ToastRoundedSprite::Size * 4);
  const float center = ToastRoundedSprite::Size / 2.0f;
  for (int row = 0; row < ToastRoundedSprite::Size; ++row) {
    // Taking off 1 and clamping makes the offset 0 for the two middle rows, the strip left between
    // the 16-pixel borders.
    const float dy = std::max(std::fabs(row + 0.5f - center) - 1.0f, 0.0f);
    for (int column = 0; column < ToastRoundedSprite::Size; ++column) {
      const float dx = std::max(std::fabs(column + 0.5f - center) - 1.0f, 0.0f);
      // Pixel (4, 4) has dx = dy = 11.5, a distance of about 16.26 and coverage 0.24, so alpha 60.
      const float coverage = std::clamp(16.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      // nearbyint in the default rounding mode sends halves to the even value.
      const auto alpha = static_cast<uint8_t>(std::nearbyint(255.0f * coverage));
      uint8_t* pixel = &rgba[(static_cast<size_t>(row) * ToastRoundedSprite::Size + column) * 4];
      pixel[0] = pixel[1] = pixel[2] = 255;
      pixel[3] = alpha;
    }
  }
  return rgba;
}

}  // namespace

const std::vector<uint8_t>& ToastRoundedSprite::Pixels() {
  static const std::vector<uint8_t> pixels = MakePixels();
  return pixels;
}

}  // namespace Brindle
