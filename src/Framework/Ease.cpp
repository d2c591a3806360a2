/*
 * Maps a progress value to an eased one with stateless curves that run from 0 to 1, and folds a
 * growing value into a back-and-forth one.
 */
#include "Framework/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Brindle {

float Ease::Interpolate(float t, Type type) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float halfPi = std::numbers::pi_v<float> / 2.0f;
  switch (type) {
    case Type::Linear:
      return t;
    case Type::SineIn:
      return 1.0f - std::cos(t * halfPi);
    case Type::SineOut:
      return std::sin(t * halfPi);
    case Type::SineInOut:
      return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1.0f);
    case Type::QuadIn:
      return t * t;
    case Type::QuadOut:
      return -t * (t - 2.0f);
    case Type::CubicIn:
      return t * t * t;
    case Type::CubicOut: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case Type::QuintIn:
      return t * t * t * t * t;
    case Type::CircOut: {
      const float u = t - 1.0f;
      return std::sqrt(std::max(0.0f, 1.0f - u * u));
    }
    case Type::BackOut: {
      constexpr float overshoot = 1.70158f;
      const float u = t - 1.0f;
      // Passes 1 before settling: t 0.5 gives about 1.088, while t 0 and 1 still give 0 and 1.
      return u * u * ((overshoot + 1.0f) * u + overshoot) + 1.0f;
    }
  }
  return t;
}

float Ease::PingPong(float value, float length) {
  if (length <= 0.0f) return 0.0f;
  const float period = 2.0f * length;
  float phase = std::fmod(value, period);
  // fmod keeps the sign of value, so negatives are shifted into the period. With length 2, value
  // -1 becomes phase 3 and the result is 1.
  if (phase < 0.0f) phase += period;
  return length - std::abs(phase - length);
}

}  // namespace Brindle
