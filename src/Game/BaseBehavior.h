#pragma once
// The board: a box collider (a trigger, so planks pass over it) under everything, clickable so the extra-hole
// power-up can be applied to it; and the catch zone below it.

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Game/IClickableObject.h"

namespace Kiln {
class BoxCollider2D;
class Collider2D;
}  // namespace Kiln

namespace Velmora {

class BaseBehavior final : public Kiln::Component, public IClickableObject {
 public:
  // The board's box collider.
  Kiln::BoxCollider2D* BoxCollider() const { return boxCollider; }
  // A tap on the board does nothing by itself.
  void OnObjectClicked(Kiln::Vector3) override {}
  Kiln::Vector3 Position() const override;
  // Back to the pool.
  void Discard();

  void Awake() override;

 private:
  Kiln::BoxCollider2D* boxCollider = nullptr;
};

// The catch zone below the board: a trigger that removes planks falling into it. A plank still held by a
// screw (swinging through) is not caught, and a caught plank is counted once however often it enters.
class PlanksCatcherBehavior final : public Kiln::Component {
 public:
  void Awake() override;
  void OnTriggerEnter2D(Kiln::Collider2D& other) override { Catch(other); }
  void OnTriggerExit2D(Kiln::Collider2D& other) override { Catch(other); }

 private:
  void Catch(Kiln::Collider2D& other);
};

}  // namespace Velmora
