#include "Engine/Physics/Physics2D.h"

#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PhysicsWorld.h"

namespace Kiln {
namespace {

// Bit n of the mask stands for layer n, so mask 6 accepts layers 1 and 2. The shift count is kept
// within 0 to 31, and the unsigned cast keeps a mask with its top bit set, such as -1, well
// behaved.
bool InMask(int layer, int layerMask) { return ((static_cast<uint32_t>(layerMask) >> (layer & 31)) & 1u) != 0; }

std::vector<Collider2D*> Filtered(const std::vector<PhysicsShapeOwner*>& owners, int layerMask) {
  std::vector<Collider2D*> found;
  found.reserve(owners.size());
  for (PhysicsShapeOwner* o : owners) {
    // Valid because the Collider2D constructor stores its own pointer in user. The layer is read
    // from the GameObject now, not from the copy taken on attaching.
    auto* c = static_cast<Collider2D*>(o->user);
    if (InMask(c->Layer(), layerMask)) found.push_back(c);
  }
  return found;
}

}  // namespace

void Physics2D::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore) {
  PhysicsSystem::World().SetIgnore(a.ShapeOwner(), b.ShapeOwner(), ignore);
}

bool Physics2D::GetIgnoreCollision(const Collider2D& a, const Collider2D& b) {
  return PhysicsSystem::World().IsIgnored(a.ShapeOwner(), b.ShapeOwner());
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  // The world stores whether layers collide, the opposite of ignoring, hence the negation here and
  // in GetIgnoreLayerCollision.
  PhysicsSystem::World().SetLayersCollide(layerA, layerB, !ignore);
}

bool Physics2D::CanCollide(const Collider2D& a, const Collider2D& b) {
  return PhysicsSystem::World().MayCollide(a.ShapeOwner(), b.ShapeOwner());
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
  return !PhysicsSystem::World().LayersCollide(layerA, layerB);
}

std::vector<Collider2D*> Physics2D::OverlapPoint(Vector2 point, int layerMask) {
  PhysicsSystem::SyncTransforms();
  std::vector<PhysicsShapeOwner*> owners;
  PhysicsSystem::World().OverlapPoint(b2Vec2(point.x, point.y), owners);
  return Filtered(owners, layerMask);
}

std::vector<Collider2D*> Physics2D::OverlapCircle(Vector2 center, float radius, int layerMask) {
  PhysicsSystem::SyncTransforms();
  std::vector<PhysicsShapeOwner*> owners;
  PhysicsSystem::World().OverlapCircle(b2Vec2(center.x, center.y), radius, owners);
  return Filtered(owners, layerMask);
}

float Physics2D::StepLength() { return PhysicsSystem::World().StepLength(); }

void Physics2D::SetStepLength(float seconds) {
  PhysicsSystem::EnsureInstalled();
  // Zero, negative and NaN lengths fail this test and leave the current step length unchanged.
  if (seconds > 0.0f) PhysicsSystem::World().SetStepLength(seconds);
}

void Physics2D::SetMaxStepsPerFrame(int steps) { PhysicsSystem::World().SetMaxStepsPerAdvance(steps); }

Vector2 Physics2D::Gravity() {
  b2Vec2 g = PhysicsSystem::World().Box2D().GetGravity();
  return {g.x, g.y};
}

void Physics2D::SetGravity(Vector2 value) {
  PhysicsSystem::EnsureInstalled();
  PhysicsSystem::World().Box2D().SetGravity(b2Vec2(value.x, value.y));
}

int64_t Physics2D::StepCount() { return PhysicsSystem::World().StepCount(); }

void Physics2D::SyncTransforms() { PhysicsSystem::SyncTransforms(); }

bool Physics2D::TryRestartSimulation() { return PhysicsSystem::TryRenewWorld(); }

Physics2D::BulkRemoval::BulkRemoval() { PhysicsSystem::BeginBulkDrop(); }

Physics2D::BulkRemoval::~BulkRemoval() { PhysicsSystem::EndBulkDrop(); }

}  // namespace Kiln
