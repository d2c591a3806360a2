#pragma once
// One colour laid over 0xAARRGGBB pixels by coverage: straight-alpha "over", as SDL's blend mode does it.
// The span fill of the renderer and the rasteriser's sweep that blends as it goes share it, so a shape gives
// the same pixels whichever of the two draws it.

#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine/Render/RenderTypes.h"

namespace Kiln {

// v / 255 rounded, for v up to 255 × 255 + 255.
inline uint32_t Div255(uint32_t v) { return ((v + 128) * 257) >> 16; }

class SolidPaint {
 public:
  explicit SolidPaint(const Color& color)
      : a(color.A8()), r(color.R8()), g(color.G8()), b(color.B8()), opaque((0xFFu << 24) | (r << 16) | (g << 8) | b),
        colourRB((r << 16) | b), colourAG((0xFFu << 16) | g) {
#if defined(__SSE2__)
    colour16 = _mm_setr_epi16(static_cast<short>(b), static_cast<short>(g), static_cast<short>(r), 255,
                              static_cast<short>(b), static_cast<short>(g), static_cast<short>(r), 255);
    alpha16 = _mm_set1_epi16(static_cast<short>(a));
#endif
  }

  // d with the colour laid over it at alpha (0 … 255). Two channels per multiply: red with blue and alpha
  // with green, each in its own 16-bit lane (a lane's sum stays below 255 × 255). The alpha channel blends
  // as if the source alpha channel were full, which is straight-alpha "over" on the destination's alpha.
  uint32_t Blend(uint32_t d, uint32_t alpha) const {
    const uint32_t inverse = 255 - alpha;
    uint32_t rb = colourRB * alpha + (d & 0x00FF00FFu) * inverse + 0x00800080u;
    uint32_t ag = colourAG * alpha + ((d >> 8) & 0x00FF00FFu) * inverse + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return ag | rb;
  }

  // One pixel covered coverage / 255 (0 leaves it as it was), without branches: edge coverages follow no
  // pattern a branch could guess.
  void Pixel(uint32_t& pixel, uint32_t coverage) const { pixel = Blend(pixel, Div255(a * coverage)); }

#if defined(__SSE2__)
  // Four pixels, pixel i covered by byte i of coverage (lowest first): the same as Pixel on each.
  void Four(uint32_t* row, uint32_t coverage) const {
    FourWords(row, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(coverage)), _mm_setzero_si128()));
  }

  // The same with pixel i's coverage in 16-bit lane i of coverage (0 … 255; lanes 4 … 7 are not read).
  void FourWords(uint32_t* row, __m128i coverage) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    __m128i alpha = coverage;
    // Div255(a · coverage), which is the coverage itself for an opaque colour: ((v + 128) · 257) >> 16 is the
    // high half of a product.
    if (a != 255) alpha = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(alpha, alpha16), half), _mm_set1_epi16(257));
    // Each pixel's alpha in its four channel lanes, two pixels to a register, 16 bits a channel.
    auto over = [&](__m128i d, __m128i k) {
      const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(colour16, k), _mm_mullo_epi16(d, _mm_sub_epi16(full, k))), half);
      return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    const __m128i pairs = _mm_unpacklo_epi16(alpha, alpha);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i low = over(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(pairs, pairs));
    const __m128i high = over(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(pairs, pairs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(low, high));
  }
#endif

  // n pixels, pixel i covered coverage[i] / 255: the same as Pixel on each.
  void Pixels(uint32_t* row, const uint8_t* coverage, int n) const {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4) {
      uint32_t four;
      std::memcpy(&four, coverage + x, 4);
      Four(row + x, four);
    }
#endif
    for (; x < n; ++x) Pixel(row[x], coverage[x]);
  }

  // The same as Run for the short runs a sweep finds between a shape's edges, with fewer branches to guess:
  // where the colour is opaque and covers them fully, runs of up to 16 pixels take a fixed few overlapping
  // stores and longer ones 16 pixels a turn, the last 16 overlapping.
  void SweptRun(uint32_t* row, int n, uint32_t coverage) const {
#if defined(__SSE2__)
    if (coverage == 255 && a == 255 && n > 0) {
      if (n < 4) {
        row[0] = opaque;
        row[n / 2] = opaque;
        row[n - 1] = opaque;
        return;
      }
      const __m128i colour = _mm_set1_epi32(static_cast<int>(opaque));
      auto four = [colour](uint32_t* at) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), colour); };
      if (n <= 8) {
        four(row);
        four(row + n - 4);
        return;
      }
      if (n <= 16) {
        four(row);
        four(row + 4);
        four(row + n - 8);
        four(row + n - 4);
        return;
      }
      uint32_t* const last = row + n - 16;
      for (; row < last; row += 16) {
        four(row);
        four(row + 4);
        four(row + 8);
        four(row + 12);
      }
      four(last);
      four(last + 4);
      four(last + 8);
      four(last + 12);
      return;
    }
#endif
    Run(row, n, coverage);
  }

  // n pixels all covered coverage / 255: plain writes where the colour is opaque and covers them fully.
  void Run(uint32_t* row, int n, uint32_t coverage) const {
    const uint32_t alpha = coverage == 255 ? a : Div255(a * coverage);
    if (alpha == 255) {
      std::fill_n(row, n, opaque);
      return;
    }
    if (alpha == 0) return;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane: the same sums and rounding as Blend().
    const __m128i zero = _mm_setzero_si128();
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - alpha));
    const uint32_t premultiplied[] = {b * alpha, g * alpha, r * alpha, 255 * alpha};
    const __m128i source = _mm_add_epi16(
        _mm_setr_epi16(static_cast<short>(premultiplied[0]), static_cast<short>(premultiplied[1]),
                       static_cast<short>(premultiplied[2]), static_cast<short>(premultiplied[3]),
                       static_cast<short>(premultiplied[0]), static_cast<short>(premultiplied[1]),
                       static_cast<short>(premultiplied[2]), static_cast<short>(premultiplied[3])),
        _mm_set1_epi16(128));
    auto over = [&](__m128i d) {
      const __m128i v = _mm_add_epi16(_mm_mullo_epi16(d, inverse), source);
      return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    for (; x + 4 <= n; x += 4) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      const __m128i low = over(_mm_unpacklo_epi8(d, zero)), high = over(_mm_unpackhi_epi8(d, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < n; ++x) row[x] = Blend(row[x], alpha);
  }

 private:
  uint32_t a, r, g, b;
  uint32_t opaque;
  uint32_t colourRB, colourAG;
#if defined(__SSE2__)
  __m128i colour16, alpha16;  // b, g, r, 255 twice, and a, in 16-bit lanes
#endif
};

// Where a sweep that blends as it goes puts its colour: the frame's pixels, stride pixels from one row to
// the next.
struct PaintTarget {
  uint32_t* pixels = nullptr;
  size_t stride = 0;
};

}  // namespace Kiln
