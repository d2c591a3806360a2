#pragma once
// A board hole: a circle collider for taps and overlap checks, and a state-changed event for screws arriving
// and leaving. Pooled by the skin manager; placed by the stage loader. Main thread only.

#include <memory>

#include "Framework/CallbackList.h"
#include "Game/BoardPhysics.h"
#include "Game/HoleBehavior.h"

namespace Velmora {

struct HoleData;

class BaseHoleBehavior final : public HoleBehavior {
 public:
  // Depth of every board hole.
  static constexpr float Depth = 0.9f;

  // radius: the collider's radius, world units.
  explicit BaseHoleBehavior(float radius) : radius(radius) {}

  // Drops every state listener, moves to (x, y, 0.9) and marks the hole free, telling nobody.
  void Init(const HoleData& data);
  // Sets the occupied state, then raises StateChanged(value).
  void SetActive(bool value);
  // Marks the hole free, returns it to its pool, then raises StateChanged(false).
  void Discard() override;

  // Raised with the new occupied state (and false when the hole is discarded).
  Brindle::CallbackList<bool>& StateChanged() { return stateChanged; }
  // The collider's radius.
  float ColliderRadius() const { return radius; }
  // The radius that must be clear of unaligned planks: ColliderRadius × holeVisibleAmountToEnableScrew.
  float PhysicsRadius() const;
  // The tap and overlap collider.
  BoardCollider* Collider() const { return collider.get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  float radius;
  b2Body* body = nullptr;
  std::unique_ptr<BoardCollider> collider;
  Brindle::CallbackList<bool> stateChanged;
};

}  // namespace Velmora
