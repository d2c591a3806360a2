#pragma once
// One vibration pulse: how long and how strong.

namespace Brindle {

struct HapticData {
  // Length of the pulse in seconds.
  float Duration = 0.05f;
  // Strength from 0 (weakest the device can do) to 1 (strongest).
  float Intensity = 0.0f;
};

}  // namespace Brindle
