#pragma once
// The power-up controller as the board's tap resolution sees it: whether a power-up is armed, and applying
// it to the object a tap reached. The power-up controller implements this and installs itself with
// RaycastController::SetPowerUps.

#include "Engine/Vector.h"

namespace Velmora {

class IClickableObject;

class IPowerUpTarget {
 public:
  virtual ~IPowerUpTarget() = default;
  // True while a power-up is armed (SelectedPU is set).
  virtual bool HasSelectedPU() const = 0;
  // Applies the armed power-up to the object at the tap's world position; the result is not used by taps.
  virtual bool ApplyToElement(IClickableObject& clickableObject, Kiln::Vector3 clickPosition) = 0;
};

}  // namespace Velmora
