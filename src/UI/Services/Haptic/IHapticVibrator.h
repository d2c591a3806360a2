#pragma once
// The device's vibrator service as the Android wrapper uses it. The platform build implements it over the
// system's "vibrator" service; tests implement it with a recorder. Calls may throw on platform failure; the
// wrapper catches and logs.

#include <cstdint>
#include <vector>

namespace Brindle {

class IHapticVibrator {
 public:
  virtual ~IHapticVibrator() = default;
  // API level 26 and later: vibrate with a one-shot effect of milliseconds at amplitude 1-255.
  virtual void VibrateOneShot(int64_t milliseconds, int amplitude) = 0;
  // API level 26 and later: vibrate with a waveform effect (alternating off/on timings in milliseconds,
  // amplitudes 0-255 per timing, repeat index or -1 for none).
  virtual void VibrateWaveform(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes,
                               int repeat) = 0;
  // Earlier API levels: plain vibration for milliseconds.
  virtual void Vibrate(int64_t milliseconds) = 0;
  // Earlier API levels: vibration with a timing pattern (milliseconds) and a repeat index or -1.
  virtual void VibratePattern(const std::vector<int64_t>& timings, int repeat) = 0;
};

}  // namespace Brindle
