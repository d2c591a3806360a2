#include "Game/ScrewJointBehavior.h"

#include "Engine/GameObject.h"
#include "Engine/Physics/HingeJoint2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"

namespace Velmora {

void ScrewJointBehavior::SetConnectedBody(Kiln::Rigidbody2D* body) {
  if (body == connected.Get()) return;
  // The old pin goes first, because its hinge belongs to the previous body's object.
  DisableSimulation();
  connected = body;
}

void ScrewJointBehavior::EnableSimulation() {
  Kiln::Rigidbody2D* body = connected.Get();
  if (body == nullptr || joint.Get() != nullptr) return;
  Kiln::HingeJoint2D* free = nullptr;
  for (const auto& component : body->GetGameObject().Components()) {
    auto* hinge = Kiln::ComponentCast<Kiln::HingeJoint2D>(component.get());
    if (hinge != nullptr && !hinge->IsDestroyPending() && !hinge->Enabled()) {
      free = hinge;
      break;
    }
  }
  if (free == nullptr) {
    // A plank held by more screws than its template has hinges for gets one more: a screw in a hole always
    // pins its plank, or the plank would fall from a screw that still counts as holding it and never be caught.
    free = body->GetGameObject().AddComponent<Kiln::HingeJoint2D>();
    free->SetEnabled(false);
  }
  const Kiln::Vector3 local = body->GetTransform().InverseTransformPoint(GetTransform().Position());
  free->SetConnectedBody(nullptr);
  free->SetAutoConfigureConnectedAnchor(true);
  free->SetAnchor({local.x, local.y});
  free->SetEnabled(true);
  joint = free;
}

void ScrewJointBehavior::DisableSimulation() {
  if (Kiln::HingeJoint2D* hinge = joint.Get()) hinge->SetEnabled(false);
  joint = nullptr;
}

}  // namespace Velmora
