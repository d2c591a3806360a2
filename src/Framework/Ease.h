#pragma once
// Named easing curves for tweens. Every curve maps progress t in [0, 1] to an eased value that starts at 0
// and ends at 1 (back-out overshoots above 1 on the way).

namespace Brindle {

class Ease {
 public:
  // The easings the game's animations name.
  enum class Type {
    Linear,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    CubicIn,
    CubicOut,
    QuintIn,
    CircOut,
    BackOut,
  };

  // Eased value of progress t (clamped to [0, 1]) along the curve.
  static float Interpolate(float t, Type type);

  // Ping-pong: value bounces between 0 and length, rising on even intervals and falling on odd ones
  // (length <= 0 gives 0). With length 1 this is 1 - |(value mod 2) - 1|.
  static float PingPong(float value, float length);
};

}  // namespace Brindle
