#pragma once
// A plank: a coloured 2D body lying on the board, pinned by the screws through its holes. With two or more
// screws it is fixed (kinematic), with one it hangs and swings, with none it falls into the catch zone.
// Pooled per plank type by the skin manager; placed by the stage loader. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"
#include "Framework/TweenCase.h"
#include "Game/IClickableObject.h"
#include "Game/LevelData.h"
#include "Game/PlanksSkinData.h"

namespace Kiln {
class Collider2D;
class PolygonCollider2D;
class Rigidbody2D;
class ShapeRenderer;
}  // namespace Kiln

namespace Velmora {

class PlankHoleBehavior;
class PlankLayerCue;
class SkinsManager;

// Which collider set a plank uses.
enum class ColliderType { Primitive = 0, Polygon = 1 };

// Hinges a plank template carries, one per screw that may hold it at once.
constexpr int PlankHingeSlots = 8;


class PlankBehavior final : public Kiln::Component, public IClickableObject {
 public:
  // The torque that starts a plank swinging about its last screw.
  static constexpr float SwingTorque = 100.0f;

  // colliderType: which of the template's colliders the plank uses.
  explicit PlankBehavior(ColliderType colliderType) : colliderType(colliderType) {}

  // Places, turns, scales, colours and orders the plank for a stage; clears a pending catch.
  void Init(const PlankLevelData& data, const Kiln::Color& color, int id);
  // Draws the layer's second mark on the plank (none: no mark). After Init, which sets the colour.
  void ShowLayerCue(std::optional<LayerCue> cue);
  // Gives the plank one hole per entry, at that offset in world units whatever the scale.
  void SetHoles(const std::vector<Kiln::Vector3>& holePostions, SkinsManager& skinsManager);

  void EnableColliders();
  void DisableColliders();
  void StartSimulation();
  void StopSimulation();

  // Planks collide with the planks of their own layer and pass through those of every other layer: the
  // plank's colliders join the collision group of its layer. Costs nothing per pair of planks.
  void CollideWithinLayerOnly();
  // Every collider of this plank ignores every collider of other.
  void IgnorePlank(const PlankBehavior& other);
  // Every collider of this plank collides with every collider of other again.
  void CollideWithPlank(const PlankBehavior& other);
  // Every collider of this plank ignores c.
  void IgnoreCollider(Kiln::Collider2D& c);
  // Every collider of this plank collides with c again.
  void StopIgnoringCollider(Kiln::Collider2D& c);

  // A screw is about to pin hole at desiredHolePosition: a plank hanging on one screw turns about it in
  // shrinking steps until the hole is as close as such steps can bring it.
  void OnHoleAboutToBeSnapped(PlankHoleBehavior& hole, Kiln::Vector3 desiredHolePosition);
  // A screw left one of the holes: kinematic with two or more screws left, dynamic otherwise; with exactly one
  // left on the next frame, a ±100 torque starts the swing.
  void OnHoleUnscrewed();

  // Planks ignore plain taps (they are targets of the destroy-plank power-up only).
  void OnObjectClicked(Kiln::Vector3) override {}
  Kiln::Vector3 Position() const override;
  // The destroy-plank power-up's removal: counted, then discarded at once without confetti.
  void DestroyPlank();
  // The catch zone's removal: counted, discarded 0.3 s later with confetti and the plank-complete sound.
  void Disable();
  // Back to the pool: holes discarded, colliders and simulation off, at the origin.
  void Discard(bool withParticle);
  // True when no hole of the plank is occupied.
  bool IsFlying() const;
  // True when a collider of the plank contains the point (x, y).
  bool DoesPointOverlapsCollider(Kiln::Vector3 point) const;
  bool IsColliderTypePolygon() const { return colliderType == ColliderType::Polygon; }

  // Caught and on its way out.
  bool IsBeingDisabled() const { return isBeingDisabled; }
  Kiln::ShapeRenderer* Sprite() const { return spriteRenderer; }
  int SortingOrder() const;
  Kiln::Color Color() const;
  Kiln::Rigidbody2D* Body() const { return rb; }
  const std::vector<PlankHoleBehavior*>& Holes() const { return holes; }
  // The layer of the record the plank was built from (0 when none).
  int Layer() const { return data ? data->plankLayer : 0; }
  // The record the plank was built from; empty after Discard.
  const std::optional<PlankLevelData>& Data() const { return data; }
  // The plank's colliders: the polygon collider alone for Polygon, the primitive colliders otherwise.
  const std::vector<Kiln::Collider2D*>& Colliders() const { return colliders; }
  // Number of occupied holes.
  int OccupiedHoleCount() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  void ResetMotion();
  ColliderType colliderType;
  Kiln::ShapeRenderer* spriteRenderer = nullptr;
  PlankLayerCue* layerCue = nullptr;
  Kiln::PolygonCollider2D* polygonCollider = nullptr;
  std::vector<Kiln::Collider2D*> colliders;
  Kiln::Rigidbody2D* rb = nullptr;
  std::vector<PlankHoleBehavior*> holes;
  std::optional<PlankLevelData> data;
  Brindle::TweenCase disableCase;
  Brindle::TweenCase swingCase;
  bool isBeingDisabled = false;
};

}  // namespace Velmora
