/*
 * Runs one piecewise-linear sampler over the colour keys and again over the alpha keys, so the two
 * lists may differ in length and times, and joins the results into one colour. Only alpha is
 * clamped to 0-1.
 */
#include "UI/Services/Overlay/OverlayGradient.h"

#include <algorithm>

namespace Velmora {

namespace {

template <class Key, class Value, class Get>
Value Sample(const std::vector<Key>& keys, float t, Value fallback, Get get) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return get(keys.front());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      // With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25, a quarter of the way to the later key.
      const float f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
      return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
    }
  }
  return get(keys.back());
}

struct Rgb {
  float r, g, b;
  Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
  Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
  Rgb operator*(float f) const { return {r * f, g * f, b * f}; }
};

}  // namespace

Kiln::Color OverlayGradient::Evaluate(float t) const {
  const Rgb rgb = Sample(colorKeys, t, Rgb{1.0f, 1.0f, 1.0f},
                         [](const ColorKey& k) { return Rgb{k.color.r, k.color.g, k.color.b}; });
  const float alpha = Sample(alphaKeys, t, 1.0f, [](const AlphaKey& k) { return k.alpha; });
  return Kiln::Color{rgb.r, rgb.g, rgb.b, std::clamp(alpha, 0.0f, 1.0f)};
}

}  // namespace Velmora
