#pragma once
// A hole of a plank: a child of its plank, drawn as an outline ring with a mask that cuts the hole out of its
// own plank only, a circle collider (a massless trigger riding on the plank's body) for taps and checks, and
// the pin that holds the plank while a screw is in the hole. Pooled by the skin manager. Main thread only.

#include "Game/HoleBehavior.h"

namespace Kiln {
class CircleCollider2D;
class Collider2D;
class ShapeRenderer;
class SpriteMask;
}  // namespace Kiln

namespace Velmora {

class PlankBehavior;
class ScrewJointBehavior;

class PlankHoleBehavior final : public HoleBehavior {
 public:
  // Binds the hole to plank (its current parent): outline colour and order, mask range, collider on the
  // plank's body, pin body; then releases the pin without telling the plank.
  void Init(PlankBehavior* plank);
  // A screw with collider is about to hold this hole at screwPos: the plank stops colliding with the screw and
  // may turn so the hole meets it; then the pin holds and the hole is occupied.
  void ActivateJoint(Kiln::Collider2D* screwCollider, Kiln::Vector3 screwPos);
  // Releases the pin; the plank collides with screwCollider again (when given); the hole is free; with
  // tellPlank the plank is told that it lost a screw.
  void DisableJoint(Kiln::Collider2D* screwCollider, bool tellPlank);
  // Releases the pin, detaches from the plank and returns to the pool (the plank reference stays).
  void Discard() override;

  // The plank this hole belongs to (kept after Discard).
  PlankBehavior* Plank() const { return plank; }
  Kiln::ShapeRenderer* OutlineSprite() const { return outlineSprite; }
  Kiln::SpriteMask* Mask() const { return mask; }
  ScrewJointBehavior* JointBehavior() const { return jointBehavior; }
  Kiln::CircleCollider2D* Collider() const { return holeCollider; }

  void Awake() override;

 private:
  PlankBehavior* plank = nullptr;
  Kiln::ShapeRenderer* outlineSprite = nullptr;
  Kiln::SpriteMask* mask = nullptr;
  ScrewJointBehavior* jointBehavior = nullptr;
  Kiln::CircleCollider2D* holeCollider = nullptr;
};

}  // namespace Velmora
