#pragma once
// One pulse inside a vibration pattern; times in seconds from the start of the pattern.

namespace Brindle {

struct HapticEvent {
  // Strength from 0 to 1.
  float Intensity = 0.0f;
  // Sharpness from 0 to 1 (kept for platforms with sharpness control; Android ignores it).
  float Sharpness = 0.0f;
  // Start of the pulse, seconds from the start of the pattern.
  float StartTime = 0.0f;
  // Length of the pulse in seconds.
  float Duration = 0.0f;
};

}  // namespace Brindle
