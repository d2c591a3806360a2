#include "Game/BaseHoleBehavior.h"

#include "Engine/GameObject.h"
#include "Game/GameController.h"
#include "Game/LevelData.h"

namespace Velmora {

void BaseHoleBehavior::Awake() {
  BoardPhysics& physics = BoardPhysics::Instance();
  body = physics.CreateBody(GetTransform(), b2_staticBody);
  collider = physics.CreateCollider(*this, body, BoardLayers::BaseHole, BoardCollider::Mode::QueryOnly,
                                    {ColliderPiece::Circle({0, 0}, radius)});
}

// A pooled (inactive) hole is invisible to taps and checks.
void BaseHoleBehavior::OnEnable() {
  if (collider != nullptr) collider->SetEnabled(true);
}

void BaseHoleBehavior::OnDisable() {
  if (collider != nullptr) collider->SetEnabled(false);
}

void BaseHoleBehavior::OnDestroy() {
  if (!BoardPhysics::HasInstance()) return;
  BoardPhysics& physics = BoardPhysics::Instance();
  physics.ReleaseCollider(collider);
  physics.DestroyBody(body);
  body = nullptr;
}

void BaseHoleBehavior::Init(const HoleData& data) {
  stateChanged.Clear();
  GetTransform().SetPosition({data.position.x, data.position.y, Depth});
  if (body != nullptr) BoardPhysics::Instance().SyncBodyFromTransform(body);
  isActive = false;
}

void BaseHoleBehavior::SetActive(bool value) {
  isActive = value;
  stateChanged.Raise(value);
}

void BaseHoleBehavior::Discard() {
  isActive = false;
  GetGameObject().SetActive(false);
  stateChanged.Raise(false);
}

float BaseHoleBehavior::PhysicsRadius() const {
  return radius * GameController::Data().holeVisibleAmountToEnableScrew;
}

}  // namespace Velmora
