#pragma once
// The pin of a plank hole: while its simulation is on, the connected plank's body is held at the hole's
// position and can only turn about it; while off, the hole holds nothing.
//
// The pin is one of the hinges the plank's template carries (HingeJoint2D to a fixed world point, anchored at
// the hole): a pin to the world cannot drift with the plank it holds, as a pin on a body that follows the
// plank's transform would. Main thread only.

#include "Engine/Component.h"
#include "Engine/Object.h"

namespace Kiln {
class HingeJoint2D;
class Rigidbody2D;
}  // namespace Kiln

namespace Velmora {

class ScrewJointBehavior final : public Kiln::Component {
 public:
  // Nothing to fetch: the hinge is borrowed from the connected body's object when the pin is made.
  void Init() {}
  // The body that gets pinned (the plank's); releases a pin held on the previous one.
  void SetConnectedBody(Kiln::Rigidbody2D* body);
  // Pins the connected body at this object's world position.
  void EnableSimulation();
  // Releases the pin.
  void DisableSimulation();
  // True while the pin is on.
  bool IsSimulated() const { return joint.Get() != nullptr; }
  // The connected body, or nullptr.
  Kiln::Rigidbody2D* ConnectedBody() const { return connected.Get(); }
  // The hinge in use, or nullptr.
  Kiln::HingeJoint2D* Joint() const { return joint.Get(); }

 private:
  Kiln::ObjectPtr<Kiln::Rigidbody2D> connected;
  Kiln::ObjectPtr<Kiln::HingeJoint2D> joint;
};

}  // namespace Velmora
