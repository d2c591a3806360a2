#include "Game/ScrewJointBehavior.h"

#include "Engine/Transform.h"
#include "Game/BoardPhysics.h"

namespace Velmora {

void ScrewJointBehavior::SetConnectedBody(b2Body* body) {
  if (body == connected) return;
  DisableSimulation();
  connected = body;
}

void ScrewJointBehavior::EnableSimulation() {
  if (connected == nullptr || pin != nullptr) return;
  Kiln::Vector3 p = GetTransform().Position();
  pin = BoardPhysics::Instance().Pin(connected, {p.x, p.y});
}

void ScrewJointBehavior::DisableSimulation() {
  if (pin == nullptr) return;
  if (BoardPhysics::HasInstance()) BoardPhysics::Instance().Unpin(pin);
  pin = nullptr;
}

void ScrewJointBehavior::OnDestroy() {
  // The plank's body may already be gone (destroying a body destroys its joints); only unpin a live one.
  pin = nullptr;
  connected = nullptr;
}

}  // namespace Velmora
