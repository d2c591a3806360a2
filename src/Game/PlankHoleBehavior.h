#pragma once
// A hole of a plank: a child of its plank, drawn as an outline ring with a mask that cuts the hole out of its
// own plank only, a circle collider on the plank's body for taps and checks, and the pin that holds the plank
// while a screw is in the hole. Pooled by the skin manager. Main thread only.

#include <memory>

#include "Game/BoardPhysics.h"
#include "Game/HoleBehavior.h"

namespace Kiln {
class ShapeRenderer;
class SpriteMask;
}  // namespace Kiln

namespace Velmora {

class PlankBehavior;
class ScrewJointBehavior;

class PlankHoleBehavior final : public HoleBehavior {
 public:
  // radius: the hole's collider radius, world units.
  explicit PlankHoleBehavior(float radius) : radius(radius) {}

  // Binds the hole to plank (its current parent): outline colour and order, mask range, collider, joint body;
  // then releases the joint without telling the plank.
  void Init(PlankBehavior* plank);
  // A screw with collider is about to hold this hole at screwPos: the plank stops colliding with the screw and
  // may turn so the hole meets it; then the pin holds and the hole is occupied.
  void ActivateJoint(BoardCollider* screwCollider, Kiln::Vector3 screwPos);
  // Releases the pin; the plank collides with screwCollider again (when given); the hole is free; with
  // tellPlank the plank is told that it lost a screw.
  void DisableJoint(BoardCollider* screwCollider, bool tellPlank);
  // Releases the joint, detaches from the plank and returns to the pool (the plank reference stays).
  void Discard() override;

  // The plank this hole belongs to (kept after Discard).
  PlankBehavior* Plank() const { return plank; }
  // The outline ring.
  Kiln::ShapeRenderer* OutlineSprite() const { return outlineSprite; }
  // The mask cutting the hole out of the plank.
  Kiln::SpriteMask* Mask() const { return mask; }
  // The pin holder.
  ScrewJointBehavior* JointBehavior() const { return jointBehavior; }
  // The collider on the plank's body (nullptr before Init).
  BoardCollider* Collider() const { return collider.get(); }

  void Awake() override;
  void OnDestroy() override;

 private:
  float radius;
  PlankBehavior* plank = nullptr;
  Kiln::ShapeRenderer* outlineSprite = nullptr;
  Kiln::SpriteMask* mask = nullptr;
  ScrewJointBehavior* jointBehavior = nullptr;
  std::unique_ptr<BoardCollider> collider;
};

}  // namespace Velmora
