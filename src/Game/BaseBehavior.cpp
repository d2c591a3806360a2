/*
 * Puts the board and the catch zone on their layers and passes fallen planks to
 * PlankBehavior::Disable, which is reached only by a plank that is active, flying and not already
 * being disabled.
 */
#include "Game/BaseBehavior.h"

#include "Engine/GameObject.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"
#include "Game/BoardLayers.h"
#include "Game/PlankBehavior.h"

namespace Velmora {

void BaseBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::Board);
  boxCollider = GetComponent<Kiln::BoxCollider2D>();
}

Kiln::Vector3 BaseBehavior::Position() const { return GetTransform().Position(); }

void BaseBehavior::Discard() { GetGameObject().SetActive(false); }

void PlanksCatcherBehavior::Awake() { GetGameObject().SetLayer(BoardLayers::Catcher); }

void PlanksCatcherBehavior::Catch(Kiln::Collider2D& other) {
  Kiln::Rigidbody2D* body = other.AttachedRigidbody();
  if (body == nullptr) return;
  PlankBehavior* plank = body->GetComponent<PlankBehavior>();
  if (plank == nullptr || !plank->GetGameObject().ActiveInHierarchy()) return;
  // A plank let go while already inside the zone is refused on entry, then taken when
  // OnTriggerExit2D calls again.
  if (!plank->IsFlying() || plank->IsBeingDisabled()) return;
  plank->Disable();
}

}  // namespace Velmora
