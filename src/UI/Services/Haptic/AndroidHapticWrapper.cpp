/*
 * Turns durations in seconds and intensities of 0-1 into the vibrator's whole milliseconds and
 * amplitudes. Init must have obtained the vibrator before either Play does anything, while
 * patterns can be registered earlier because they are only converted and stored. The API level
 * read in Init decides between the effect calls and the plain ones.
 */
#include "UI/Services/Haptic/AndroidHapticWrapper.h"

#include <algorithm>

#include "UI/Services/Haptic/IHapticPlatform.h"
#include "UI/Services/Haptic/IHapticVibrator.h"

namespace Brindle {

AndroidHapticWrapper::AndroidHapticWrapper(std::shared_ptr<IHapticPlatform> platform)
    : platform(std::move(platform)) {}

// Intensity 0 still gives 1, because 0 marks silence in a waveform; 0.4 gives 101 + 1 = 102 and
// 1.0 gives 255.
int AndroidHapticWrapper::Amplitude(float intensity) {
  return static_cast<int>(std::clamp(intensity, 0.0f, 1.0f) * 254.0f) + 1;
}

int64_t AndroidHapticWrapper::Milliseconds(float durationSeconds) {
  return static_cast<int64_t>(durationSeconds * 1000.0f);
}

void AndroidHapticWrapper::Init() {
  Try(
      [this] {
        if (!platform) return;
        vibrator = platform->GetSystemService("vibrator");
        // If this throws, the vibrator is already kept and apiLevel stays 0, so playing uses the
        // plain calls.
        apiLevel = platform->SdkInt();
      },
      "Failed to Initialize haptic module!");
}

void AndroidHapticWrapper::Play(float durationSeconds, float intensity) {
  if (!vibrator) return;
  Try(
      [&] {
        const int amplitude = Amplitude(intensity);
        const int64_t milliseconds = Milliseconds(durationSeconds);
        if (apiLevel >= EffectsApiLevel) {
          vibrator->VibrateOneShot(milliseconds, amplitude);
        } else {
          vibrator->Vibrate(milliseconds);
        }
      },
      "Failed to play haptic!");
}

void AndroidHapticWrapper::Play(const std::string& patternID) {
  const auto found = patterns.find(patternID);
  if (found == patterns.end() || !vibrator) return;
  const Waveform& waveform = found->second;
  Try(
      [&] {
        if (apiLevel >= EffectsApiLevel) {
          vibrator->VibrateWaveform(waveform.timings, waveform.amplitudes, -1);
        } else {
          vibrator->VibratePattern(waveform.timings, -1);
        }
      },
      "Failed to play pattern with ID: " + patternID + "!");
}

void AndroidHapticWrapper::RegisterPattern(const HapticPattern& pattern) {
  if (patterns.contains(pattern.ID)) return;
  Waveform waveform;
  float previousEnd = 0.0f;
  for (const HapticEvent& event : pattern.Pattern) {
    // A gap becomes its own silent entry: full pulses at 0 s for 0.25 s and at 0.75 s for 0.5 s
    // give timings 250, 500, 500 with amplitudes 255, 0, 255.
    if (event.StartTime > previousEnd) {
      waveform.timings.push_back(Milliseconds(event.StartTime - previousEnd));
      waveform.amplitudes.push_back(0);
    }
    waveform.timings.push_back(Milliseconds(event.Duration));
    waveform.amplitudes.push_back(Amplitude(event.Intensity));
    previousEnd = event.StartTime + event.Duration;
  }
  patterns.emplace(pattern.ID, std::move(waveform));
  Log("Registered pattern " + pattern.ID);
}

}  // namespace Brindle
