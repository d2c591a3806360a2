#pragma once
// Base of the reward pieces placed on screens (coins, lives, infinite lives…). A holder finds the pieces
// on its object and below it, initialises them, asks whether it should hide, and applies them.
// Main thread only.

#include "Engine/Component.h"

namespace Velmora {

class Reward : public Kiln::Component {
 public:
  // Draws the piece (amount texts, icons). Does nothing unless overridden.
  virtual void Init() {}
  // Grants the reward.
  virtual void ApplyReward() = 0;
  // True hides the piece's holder (the reward can no longer be given). False unless overridden.
  virtual bool CheckDisableState() { return false; }
};

}  // namespace Velmora
