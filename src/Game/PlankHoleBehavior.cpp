#include "Game/PlankHoleBehavior.h"

#include "Engine/GameObject.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Render/SpriteMask.h"
#include "Engine/Transform.h"
#include "Game/BoardLayers.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewJointBehavior.h"

namespace Velmora {

void PlankHoleBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::PlankHole);
  outlineSprite = GetGameObject().GetComponentInChildren<Kiln::ShapeRenderer>(true);
  mask = GetGameObject().GetComponentInChildren<Kiln::SpriteMask>(true);
  holeCollider = GetComponent<Kiln::CircleCollider2D>();
  jointBehavior = GetComponent<ScrewJointBehavior>();
  if (jointBehavior == nullptr) jointBehavior = GetGameObject().AddComponent<ScrewJointBehavior>();
  jointBehavior->Init();
  jointBehavior->DisableSimulation();
}

void PlankHoleBehavior::Init(PlankBehavior* newPlank) {
  plank = newPlank;
  if (outlineSprite != nullptr) {
    outlineSprite->SetColor(plank->Color());
    outlineSprite->SetSortingOrder(plank->SortingOrder() + 1);
  }
  if (mask != nullptr) mask->SetCustomRange(plank->SortingOrder() - 1, plank->SortingOrder());
  if (holeCollider != nullptr && (holeCollider->AttachedRigidbody() == nullptr ||
                                  holeCollider->AttachedRigidbody() != plank->Body())) {
    // The hole now lies under the plank: its collider moves onto the plank's body at the hole's place.
    holeCollider->SetEnabled(false);
    holeCollider->SetEnabled(true);
  }
  jointBehavior->SetConnectedBody(plank->Body());
  DisableJoint(nullptr, false);
}

void PlankHoleBehavior::ActivateJoint(Kiln::Collider2D* screwCollider, Kiln::Vector3 screwPos) {
  if (plank != nullptr) {
    if (screwCollider != nullptr) plank->IgnoreCollider(*screwCollider);
    const Kiln::Vector3 desired{screwPos.x, screwPos.y, GetTransform().Position().z};
    plank->OnHoleAboutToBeSnapped(*this, desired);
  }
  // The pin goes on after the turn, so that it holds the plank where the hole meets the screw. The
  // hole becomes active last; earlier, the plank would count it as a second screw and not turn.
  jointBehavior->EnableSimulation();
  isActive = true;
}

void PlankHoleBehavior::DisableJoint(Kiln::Collider2D* screwCollider, bool tellPlank) {
  jointBehavior->DisableSimulation();
  if (plank != nullptr && screwCollider != nullptr) plank->StopIgnoringCollider(*screwCollider);
  // Cleared before the plank is told, because OnHoleUnscrewed counts the active holes.
  isActive = false;
  if (plank != nullptr && tellPlank) plank->OnHoleUnscrewed();
}

void PlankHoleBehavior::Discard() {
  DisableJoint(nullptr, false);
  GetTransform().SetParent(nullptr, true);
  GetGameObject().SetActive(false);
}

}  // namespace Velmora
