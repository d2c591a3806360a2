#pragma once
// The board: a box collider under everything, clickable so the extra-hole power-up can be applied to it.

#include <memory>

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Game/BoardPhysics.h"
#include "Game/IClickableObject.h"

namespace Velmora {

class BaseBehavior final : public Kiln::Component, public IClickableObject {
 public:
  // size: the board's box, world units.
  explicit BaseBehavior(Kiln::Vector2 size) : size(size) {}
  // The board's box collider.
  BoardCollider* BoxCollider() const { return boxCollider.get(); }
  // A tap on the board does nothing by itself.
  void OnObjectClicked(Kiln::Vector3) override {}
  Kiln::Vector3 Position() const override;
  // Back to the pool.
  void Discard();
  // Moves the board (and its collider) to a world position.
  void PlaceAt(Kiln::Vector3 position);
  // The board's size.
  Kiln::Vector2 Size() const { return size; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Kiln::Vector2 size;
  b2Body* body = nullptr;
  std::unique_ptr<BoardCollider> boxCollider;
};

// The catch zone below the board: a trigger that removes planks falling into it. A plank still held by a
// screw (swinging through) is not caught, and a caught plank is counted once.
class PlanksCatcherBehavior final : public Kiln::Component, public IBoardTriggerListener {
 public:
  // size: the zone's box, world units, centred on the object.
  explicit PlanksCatcherBehavior(Kiln::Vector2 size) : size(size) {}
  void OnBoardTriggerEnter(BoardCollider& other) override { Catch(other); }
  void OnBoardTriggerExit(BoardCollider& other) override { Catch(other); }
  // The zone's collider.
  BoardCollider* Collider() const { return zone.get(); }

  void Awake() override;
  void OnDestroy() override;

 private:
  void Catch(BoardCollider& other);
  Kiln::Vector2 size;
  b2Body* body = nullptr;
  std::unique_ptr<BoardCollider> zone;
};

}  // namespace Velmora
