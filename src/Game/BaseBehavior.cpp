#include "Game/BaseBehavior.h"

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Game/PlankBehavior.h"

namespace Velmora {

void BaseBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::Board);
  BoardPhysics& physics = BoardPhysics::Instance();
  body = physics.CreateBody(GetTransform(), b2_staticBody);
  boxCollider = physics.CreateCollider(*this, body, BoardLayers::Board, BoardCollider::Mode::QueryOnly,
                                       {ColliderPiece::Box({0, 0}, size)});
}

void BaseBehavior::OnEnable() {
  if (boxCollider == nullptr) return;
  BoardPhysics::Instance().SyncBodyFromTransform(body);
  boxCollider->SetEnabled(true);
}

void BaseBehavior::OnDisable() {
  if (boxCollider != nullptr) boxCollider->SetEnabled(false);
}

void BaseBehavior::OnDestroy() {
  if (!BoardPhysics::HasInstance()) return;
  BoardPhysics& physics = BoardPhysics::Instance();
  physics.ReleaseCollider(boxCollider);
  physics.DestroyBody(body);
  body = nullptr;
}

Kiln::Vector3 BaseBehavior::Position() const { return GetTransform().Position(); }

void BaseBehavior::PlaceAt(Kiln::Vector3 position) {
  GetTransform().SetPosition(position);
  BoardPhysics::Instance().SyncBodyFromTransform(body);
}

void BaseBehavior::Discard() { GetGameObject().SetActive(false); }

void PlanksCatcherBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::Catcher);
  BoardPhysics& physics = BoardPhysics::Instance();
  body = physics.CreateBody(GetTransform(), b2_staticBody);
  physics.SetSimulated(body, true);
  zone = physics.CreateCollider(*this, body, BoardLayers::Catcher, BoardCollider::Mode::Trigger,
                                {ColliderPiece::Box({0, 0}, size)});
  zone->SetEnabled(true);
  physics.SetTriggerListener(*zone, this);
}

void PlanksCatcherBehavior::OnDestroy() {
  if (!BoardPhysics::HasInstance()) return;
  BoardPhysics& physics = BoardPhysics::Instance();
  physics.SetTriggerListener(*zone, nullptr);
  physics.ReleaseCollider(zone);
  physics.DestroyBody(body);
  body = nullptr;
}

void PlanksCatcherBehavior::Catch(BoardCollider& other) {
  auto* plank = dynamic_cast<PlankBehavior*>(&other.Owner());
  if (plank == nullptr || !plank->GetGameObject().ActiveInHierarchy()) return;
  if (!plank->IsFlying() || plank->IsBeingDisabled()) return;
  plank->Disable();
}

}  // namespace Velmora
