/*
 * Keeps a board hole's occupied flag and the radii derived from its collider; StateChanged
 * listeners hear of SetActive and Discard, but not of Init.
 */
#include "Game/BaseHoleBehavior.h"

#include "Engine/GameObject.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Game/BoardLayers.h"
#include "Game/GameController.h"
#include "Game/LevelData.h"

namespace Velmora {

void BaseHoleBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::BaseHole);
  circleCollider = GetComponent<Kiln::CircleCollider2D>();
}

void BaseHoleBehavior::Init(const HoleData& data) {
  // A pooled hole would otherwise go on calling the listeners of its previous use.
  stateChanged.Clear();
  GetTransform().SetPosition({data.position.x, data.position.y, Depth});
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

float BaseHoleBehavior::ColliderRadius() const { return circleCollider != nullptr ? circleCollider->Radius() : 0.0f; }

float BaseHoleBehavior::PhysicsRadius() const {
  // A radius of 0.24 and an amount of 0.5 give 0.12.
  return ColliderRadius() * GameController::Data().holeVisibleAmountToEnableScrew;
}

}  // namespace Velmora
