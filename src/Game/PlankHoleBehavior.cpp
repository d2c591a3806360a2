#include "Game/PlankHoleBehavior.h"

#include "Engine/GameObject.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Render/SpriteMask.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewJointBehavior.h"

namespace Velmora {

void PlankHoleBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::PlankHole);
  outlineSprite = GetGameObject().GetComponentInChildren<Kiln::ShapeRenderer>(true);
  mask = GetGameObject().GetComponentInChildren<Kiln::SpriteMask>(true);
  jointBehavior = GetComponent<ScrewJointBehavior>();
  if (jointBehavior == nullptr) jointBehavior = GetGameObject().AddComponent<ScrewJointBehavior>();
  jointBehavior->Init();
  jointBehavior->DisableSimulation();
}

void PlankHoleBehavior::OnDestroy() {
  if (BoardPhysics::HasInstance()) BoardPhysics::Instance().ReleaseCollider(collider);
  collider.reset();
}

void PlankHoleBehavior::Init(PlankBehavior* newPlank) {
  plank = newPlank;
  if (outlineSprite != nullptr) {
    outlineSprite->SetColor(plank->Color());
    outlineSprite->SetSortingOrder(plank->SortingOrder() + 1);
  }
  if (mask != nullptr) mask->SetCustomRange(plank->SortingOrder() - 1, plank->SortingOrder());
  // The collider rides on the plank's body at the hole's offset in the body's (unscaled) frame.
  BoardPhysics& physics = BoardPhysics::Instance();
  physics.ReleaseCollider(collider);
  Kiln::Vector3 world = GetTransform().Position();
  b2Vec2 local = plank->Body()->GetLocalPoint({world.x, world.y});
  collider = physics.CreateCollider(*this, plank->Body(), BoardLayers::PlankHole, BoardCollider::Mode::QueryOnly,
                                    {ColliderPiece::Circle({0, 0}, radius)});
  collider->SetOffset({local.x, local.y});
  collider->SetEnabled(true);
  jointBehavior->SetConnectedBody(plank->Body());
  DisableJoint(nullptr, false);
}

void PlankHoleBehavior::ActivateJoint(BoardCollider* screwCollider, Kiln::Vector3 screwPos) {
  if (plank != nullptr) {
    if (screwCollider != nullptr) plank->IgnoreCollider(*screwCollider);
    Kiln::Vector3 desired{screwPos.x, screwPos.y, GetTransform().Position().z};
    plank->OnHoleAboutToBeSnapped(*this, desired);
  }
  jointBehavior->EnableSimulation();
  isActive = true;
}

void PlankHoleBehavior::DisableJoint(BoardCollider* screwCollider, bool tellPlank) {
  jointBehavior->DisableSimulation();
  if (plank != nullptr && screwCollider != nullptr) plank->StopIgnoringCollider(*screwCollider);
  isActive = false;
  if (plank != nullptr && tellPlank) plank->OnHoleUnscrewed();
}

void PlankHoleBehavior::Discard() {
  DisableJoint(nullptr, false);
  if (BoardPhysics::HasInstance()) BoardPhysics::Instance().ReleaseCollider(collider);
  GetTransform().SetParent(nullptr, true);
  GetGameObject().SetActive(false);
}

}  // namespace Velmora
