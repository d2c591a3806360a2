#pragma once
// What a collider keeps of its place in the physics world. Public engine headers (Collider2D) hold one, so it
// names Box2D's fixtures by declaration only: code above the engine never compiles Box2D's headers.

#include <cstdint>
#include <vector>

class b2Fixture;

namespace Kiln {

// One collider's share of the world; owned by the caller.
struct PhysicsShapeOwner {
  // Unique id (never reused), set by RegisterOwner.
  uint32_t id = 0;
  // Physics layer 0..31 the collision matrix uses.
  int layer = 0;
  // Colliders of two different non-zero groups never collide; 0 collides with every group.
  int collisionGroup = 0;
  // The caller's object (the Collider2D); handed back in events and queries.
  void* user = nullptr;
  // The Box2D fixtures of this owner, in creation order.
  std::vector<b2Fixture*> fixtures;
  // Pieces the world keeps for queries only (see PhysicsWorld), as places in its table, in creation order.
  // An owner has either fixtures or such pieces, never both.
  std::vector<uint32_t> queryPieces;
  // True when the owner's pieces add nothing to their body's mass: no density, or a body that never moves
  // by itself (a collider's own static body). Set by the owner before it adds pieces.
  bool massless = false;
  // Owners this one ignores (mirror of the ignore set, so removal can clean up).
  std::vector<uint32_t> ignored;
};

}  // namespace Kiln
