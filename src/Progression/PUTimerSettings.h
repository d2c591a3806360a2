#pragma once
// Settings of the power-up that freezes the level timer.

#include "Progression/PUSettings.h"

namespace Brindle {

class PUTimerSettings final : public PUSettings {
 public:
  // How long the level timer stays frozen, seconds of game time.
  float timeFreezeDuration = 10.0f;

  float TimeFreezeDuration() const { return timeFreezeDuration; }
  // Nothing to prepare.
  void Init() override {}
};

}  // namespace Brindle
