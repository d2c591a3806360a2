#pragma once
// The base of the 2D colliders: a shape made of one or more convex pieces, placed by the object's transform
// (position, rotation about z, and scale applied to the shape) plus an offset.
//
// While the collider is enabled on an active object its pieces are in the physics world: on the nearest
// enabled Rigidbody2D of its object or an ancestor, or, without one, on a static body of its own that follows
// the object's transform. The layer is always the GameObject's layer (GameObject::SetLayer); queries read it
// at the time of the query.
//
// Disabling the collider (or deactivating or destroying its object) takes its pieces out at once and delivers
// OnTriggerExit2D for every trigger overlap it had. Collision ignoring (Physics2D::IgnoreCollision) belongs
// to the collider for its whole life and survives disabling.
//
// Main thread only. Units: world units (metres).

#include <memory>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Physics/PhysicsShapeOwner.h"
#include "Engine/Vector.h"

namespace Kiln {

class Rigidbody2D;
struct PhysicsBodyLink;

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  // Offset of the shape from the object's origin, in the object's local (scaled) space.
  Vector2 Offset() const { return offset; }
  // Sets the offset (rebuilds the pieces).
  void SetOffset(Vector2 value);
  // True for a trigger: it overlaps instead of colliding and reports enter/exit.
  bool IsTrigger() const { return isTrigger; }
  // Sets the trigger flag (rebuilds the pieces).
  void SetIsTrigger(bool value);
  // Density of the pieces, kg per square metre (only relative densities matter when the body sets a mass).
  float Density() const { return density; }
  // Sets the density (rebuilds the pieces).
  void SetDensity(float value);
  // Friction coefficient (default 0.4).
  float Friction() const { return friction; }
  // Sets the friction (rebuilds the pieces).
  void SetFriction(float value);
  // Bounciness 0..1 (default 0).
  float Bounciness() const { return bounciness; }
  // Sets the bounciness (rebuilds the pieces).
  void SetBounciness(float value);

  // Colliders of two different non-zero groups never collide, whatever their layers (a stack of layers whose
  // members collide only among themselves, at no cost per pair); 0, the default, collides with every group.
  // Like collision ignoring it belongs to the collider and survives disabling.
  int CollisionGroup() const { return owner.collisionGroup; }
  // Sets the group; contacts that exist now are filtered again at the next step.
  void SetCollisionGroup(int group);

  // The rigid body the pieces are attached to, or nullptr (disabled, or a static collider).
  Rigidbody2D* AttachedRigidbody() const;
  // The GameObject's physics layer.
  int Layer() const;
  // True while the pieces are in the physics world.
  bool IsInWorld() const { return link != nullptr; }
  // Number of convex pieces in the world now (0 while disabled).
  size_t PieceCount() const { return owner.fixtures.size() + owner.queryPieces.size(); }
  // True when a piece contains the world point (false while disabled).
  bool OverlapPoint(Vector2 worldPoint) const;
  // Re-makes the pieces from the current shape and transforms (after a child collider was moved relative to
  // its rigid body; changes of the body's own transform and scale are picked up by themselves).
  void Rebuild();

  // Engine internal: the shape owner in the world.
  PhysicsShapeOwner& ShapeOwner() { return owner; }
  const PhysicsShapeOwner& ShapeOwner() const { return owner; }
  // Engine internal: takes the pieces out and puts them in again wherever the collider belongs now.
  void Reattach();
  // Engine internal: takes the pieces out of the world (exit callbacks follow).
  void Detach();
  // Engine internal: re-makes the pieces on the current body. True when the body's fixtures changed (pieces
  // kept for queries only add nothing to the body, so its mass needs no refresh).
  bool BuildPieces();
  // Engine internal: the body link the pieces sit on.
  PhysicsBodyLink* Link() const { return link; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // One convex piece in the collider's local space, before the offset is added.
  struct Piece {
    bool circle = false;
    Vector2 center;
    float radius = 0.0f;
    std::vector<Vector2> points;
  };
  Collider2D();
  // The shape as convex pieces (circles, or polygons with any number of corners; a polygon is taken as
  // the convex hull of its corners).
  virtual void CollectPieces(std::vector<Piece>& out) const = 0;
  // Subclasses call this after a shape property changed.
  void ShapeChanged();

 private:
  void Attach();

  PhysicsShapeOwner owner;
  PhysicsBodyLink* link = nullptr;
  std::unique_ptr<PhysicsBodyLink> ownLink;
  Vector2 offset;
  bool isTrigger = false;
  float density = 1.0f;
  float friction = 0.4f;
  float bounciness = 0.0f;
};

}  // namespace Kiln
