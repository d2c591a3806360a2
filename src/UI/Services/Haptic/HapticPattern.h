#pragma once
// A named sequence of pulses, registered once with the platform and then played by its ID.

#include <string>
#include <vector>

#include "UI/Services/Haptic/HapticEvent.h"

namespace Brindle {

struct HapticPattern {
  // Name the pattern is played by.
  std::string ID;
  // Pulses in the order they play.
  std::vector<HapticEvent> Pattern;
};

}  // namespace Brindle
