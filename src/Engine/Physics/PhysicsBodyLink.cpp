#include "Engine/Physics/PhysicsBodyLink.h"

#include <box2d/box2d.h>

#include <cmath>

#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

// Exact comparison: q and -q are the same rotation but count as different here.
bool SameRotation(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Root transforms are compared by their local values, which need no matrix.
void ReadPose(const Transform& t, Vector3& position, Quaternion& rotation) {
  if (t.Parent() == nullptr) {
    position = t.LocalPosition();
    rotation = t.LocalRotation();
  } else {
    position = t.Position();
    rotation = t.Rotation();
  }
}

}  // namespace

// Whole turns are lost: a body angle of 3π, pushed as z = -1, w = 0, reads back as -π.
float AngleAboutZ(const Quaternion& q) { return 2.0f * std::atan2(q.z, q.w); }

bool PhysicsBodyLink::TransformMoved() const {
  Vector3 position;
  Quaternion rotation;
  ReadPose(*transform, position, rotation);
  return !(position == syncedPosition) || !SameRotation(rotation, syncedRotation);
}

bool PhysicsBodyLink::ScaleChanged() const { return !(transform->LossyScale() == syncedScale); }

void PhysicsBodyLink::PullFromTransform() {
  ReadPose(*transform, syncedPosition, syncedRotation);
  body->SetTransform(b2Vec2(syncedPosition.x, syncedPosition.y), AngleAboutZ(syncedRotation));
  PhysicsSystem::World().BodyMoved();
}

void PhysicsBodyLink::PullIfMoved() {
  if (transform->Revision() == syncedRevision || ScaleChanged() || !TransformMoved()) return;
  PullFromTransform();
}

void PhysicsBodyLink::PushToTransform() {
  // Only what this push changes is known to match afterwards; a change made before it is checked as usual.
  const bool wasSynced = transform->Revision() == syncedRevision;
  const b2Vec2& p = body->GetPosition();
  float half = 0.5f * body->GetAngle();
  Quaternion rotation{0.0f, 0.0f, std::sin(half), std::cos(half)};
  if (transform->Parent() == nullptr) {
    Vector3 position{p.x, p.y, transform->LocalPosition().z};
    transform->SetLocalPositionAndRotation(position, rotation);
  } else {
    transform->SetPosition({p.x, p.y, transform->Position().z});
    transform->SetRotation(rotation);
  }
  // Read back, not copied from p: under a parent, rounding may alter the world pose, and the next
  // TransformMoved would report a move.
  ReadPose(*transform, syncedPosition, syncedRotation);
  if (wasSynced) syncedRevision = transform->Revision();
}

void PhysicsBodyLink::RecordScale() { syncedScale = transform->LossyScale(); }

}  // namespace Kiln
