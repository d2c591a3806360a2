#pragma once
// A board hole: a circle collider for taps and overlap checks (a trigger, so planks pass over it), and a
// state-changed event for screws arriving and leaving. Pooled by the skin manager; placed by the stage
// loader. Main thread only.

#include "Framework/CallbackList.h"
#include "Game/HoleBehavior.h"

namespace Kiln {
class CircleCollider2D;
}

namespace Velmora {

struct HoleData;

class BaseHoleBehavior final : public HoleBehavior {
 public:
  // Depth of every board hole.
  static constexpr float Depth = 0.9f;

  // Drops every state listener, moves to (x, y, 0.9) and marks the hole free, telling nobody.
  void Init(const HoleData& data);
  // Sets the occupied state, then raises StateChanged(value).
  void SetActive(bool value);
  // Marks the hole free, returns it to its pool, then raises StateChanged(false).
  void Discard() override;

  // Raised with the new occupied state (and false when the hole is discarded).
  Brindle::SimpleBoolCallback& StateChanged() { return stateChanged; }
  // The collider's radius.
  float ColliderRadius() const;
  // The radius that must be clear of unaligned planks: ColliderRadius × holeVisibleAmountToEnableScrew.
  float PhysicsRadius() const;
  // The tap and overlap collider.
  Kiln::CircleCollider2D* Collider() const { return circleCollider; }

  void Awake() override;

 private:
  Kiln::CircleCollider2D* circleCollider = nullptr;
  Brindle::SimpleBoolCallback stateChanged;
};

}  // namespace Velmora
