#pragma once
// The pin of a plank hole: while its simulation is on, the connected plank's body is held at the hole's
// position and can only turn about it; while off, the hole holds nothing. Main thread only.

#include <box2d/box2d.h>

#include "Engine/Component.h"

namespace Velmora {

class ScrewJointBehavior final : public Kiln::Component {
 public:
  // Nothing to fetch: the pin is made when the simulation is switched on.
  void Init() {}
  // The body that gets pinned (the plank's).
  void SetConnectedBody(b2Body* body);
  // Pins the connected body at this object's world position.
  void EnableSimulation();
  // Removes the pin.
  void DisableSimulation();
  // True while the pin holds.
  bool IsSimulated() const { return pin != nullptr; }
  // The connected body, or nullptr.
  b2Body* ConnectedBody() const { return connected; }

  void OnDestroy() override;

 private:
  b2Body* connected = nullptr;
  b2Joint* pin = nullptr;
};

}  // namespace Velmora
