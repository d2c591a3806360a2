#pragma once
// The tie between one Box2D body and the Transform it follows: a Rigidbody2D's body, or the static body a
// collider without a rigid body gets for itself. Records the pose last exchanged with the transform so that
// a step copies transform -> body only when code moved the object, and body -> transform only for bodies
// the simulation moves.
//
// Engine internal (physics components and PhysicsSystem). Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Quaternion.h"
#include "Engine/Vector.h"

class b2Body;

namespace Kiln {

class Transform;
class Rigidbody2D;
class Collider2D;

struct PhysicsBodyLink {
  // The body; owned by whoever owns the link.
  b2Body* body = nullptr;
  // The transform the body follows.
  Transform* transform = nullptr;
  // The rigid body component, or nullptr for a collider's own static body.
  Rigidbody2D* rigidbody = nullptr;
  // Colliders whose pieces sit on the body, in attach order.
  std::vector<Collider2D*> colliders;
  // Pose and scale as last read from or written to the transform (local values for root transforms).
  Vector3 syncedPosition;
  Quaternion syncedRotation;
  Vector3 syncedScale;
  // The transform's revision when pose and scale were last known to match the recorded ones (never at first).
  uint64_t syncedRevision = ~uint64_t{0};
  // Index in PhysicsSystem's list while registered.
  size_t registryIndex = 0;

  // True when the transform's pose differs from the one last exchanged.
  bool TransformMoved() const;
  // True when the transform's world scale differs from the one the pieces were built with.
  bool ScaleChanged() const;
  // Moves the body to the transform's pose and records it.
  void PullFromTransform();
  // PullFromTransform when the transform was moved since the last exchange and kept its scale (a new scale
  // needs new pieces: the next sync builds them).
  void PullIfMoved();
  // Writes the body's pose to the transform (z and depth kept) and records it.
  void PushToTransform();
  // Records the transform's current scale as the one the pieces were built with.
  void RecordScale();
};

// The angle in radians of a rotation about z (the 2D part of a rotation).
float AngleAboutZ(const Quaternion& rotation);

}  // namespace Kiln
