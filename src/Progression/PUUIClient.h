#pragma once
// What PUController needs of the power-up bar on the game page: the bar component derives from this, and
// the controller finds it at Init. Main thread only.

#include "Engine/Component.h"

namespace Brindle {

class PUBehavior;
class PUController;

class PUUIClient : public Kiln::Component {
 public:
  // Builds one button per live behaviour (PUController::ActivePowerUps, in order).
  virtual void Initialise(PUController& controller) = 0;
  // Redraws every button from its settings and save record.
  virtual void RedrawPanels() = 0;
  // After a use: redraws and floats the behaviour's message when it has one.
  virtual void OnPowerUpUsed(PUBehavior& behavior) = 0;
};

}  // namespace Brindle
