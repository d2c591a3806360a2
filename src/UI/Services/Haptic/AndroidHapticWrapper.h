#pragma once
// Vibration through Android's vibrator service: one-shot and waveform effects with amplitudes on API level
// 26 and later, plain vibrations on older devices. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UI/Services/Haptic/BaseHapticWrapper.h"

namespace Brindle {

class IHapticPlatform;
class IHapticVibrator;

class AndroidHapticWrapper final : public BaseHapticWrapper {
 public:
  // API level from which vibration effects with amplitudes exist.
  static constexpr int EffectsApiLevel = 26;

  // The platform must outlive the wrapper's Init call; the wrapper keeps only the vibrator service.
  explicit AndroidHapticWrapper(std::shared_ptr<IHapticPlatform> platform);

  void Init() override;
  void Play(float durationSeconds, float intensity) override;
  void Play(const std::string& patternID) override;
  void RegisterPattern(const HapticPattern& pattern) override;

  // Device amplitude 1-255 of an intensity (clamped to 0-1).
  static int Amplitude(float intensity);
  // Whole milliseconds of a duration in seconds.
  static int64_t Milliseconds(float durationSeconds);

 private:
  struct Waveform {
    std::vector<int64_t> timings;
    std::vector<int> amplitudes;
  };

  std::shared_ptr<IHapticPlatform> platform;
  std::shared_ptr<IHapticVibrator> vibrator;
  int apiLevel = 0;
  // Keyed by the pattern ID itself, so that two IDs can never share an entry.
  std::map<std::string, Waveform> patterns;
};

}  // namespace Brindle
