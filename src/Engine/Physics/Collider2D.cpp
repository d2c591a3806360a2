#include "Engine/Physics/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/PhysicsBodyLink.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/PolygonDecomposer.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

// Twice the smallest area Box2D accepts for a polygon piece, with margin.
constexpr float MinPieceArea2 = 1e-6f;

// The nearest rigid body with a body, on the object or an ancestor.
Rigidbody2D* BodyFor(const GameObject& object) {
  for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    for (const auto& c : t->GetGameObject().Components()) {
      auto* rb = ComponentCast<Rigidbody2D>(c.get());
      if (rb != nullptr && !rb->IsDestroyPending() && rb->Link() != nullptr) return rb;
    }
  }
  return nullptr;
}

// Maps collider-local points into the body's frame (the body transform's position and rotation about z;
// scale belongs to the shapes, not the frame).
struct Frame {
  Vector2 origin;
  float cosA = 1.0f;
  float sinA = 0.0f;
  b2Vec2 ToBody(Vector3 world) const {
    // Undoes the body's translation, then its rotation. With the body at (1, 0) turned 90 degrees,
    // world (1, 2) gives dx 0 and dy 2, which lands at (2, 0).
    float dx = world.x - origin.x, dy = world.y - origin.y;
    return {cosA * dx + sinA * dy, -sinA * dx + cosA * dy};
  }
};

}  // namespace

Collider2D::Collider2D() {
  // Physics2D casts this pointer straight back to Collider2D, so it must hold the collider itself.
  owner.user = this;
  PhysicsSystem::World().RegisterOwner(owner);
}

Collider2D::~Collider2D() {
  if (link != nullptr) {
    // Freed without OnDisable (engine teardown): nobody may be called back any more.
    Detach();
    PhysicsSystem::DropTriggerEvents();
  }
  PhysicsSystem::World().UnregisterOwner(owner);
  PhysicsSystem::DropTriggerEvents();
}

void Collider2D::SetOffset(Vector2 value) {
  offset = value;
  ShapeChanged();
}

void Collider2D::SetIsTrigger(bool value) {
  if (isTrigger == value) return;
  isTrigger = value;
  ShapeChanged();
}

void Collider2D::SetDensity(float value) {
  density = std::max(value, 0.0f);
  ShapeChanged();
}

void Collider2D::SetFriction(float value) {
  friction = std::max(value, 0.0f);
  ShapeChanged();
}

void Collider2D::SetBounciness(float value) {
  bounciness = std::clamp(value, 0.0f, 1.0f);
  ShapeChanged();
}

void Collider2D::SetCollisionGroup(int group) {
  if (owner.collisionGroup == group) return;
  owner.collisionGroup = group;
  if (owner.id != 0) PhysicsSystem::World().Refilter(owner);
}

Rigidbody2D* Collider2D::AttachedRigidbody() const { return link != nullptr ? link->rigidbody : nullptr; }

int Collider2D::Layer() const { return GetGameObject().Layer(); }

bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
  if (link == nullptr) return false;
  PhysicsSystem::SyncTransforms();
  return PhysicsSystem::World().PieceContains(owner, b2Vec2(worldPoint.x, worldPoint.y));
}

void Collider2D::Rebuild() { ShapeChanged(); }

void Collider2D::OnEnable() { Attach(); }

void Collider2D::OnDisable() { Detach(); }

void Collider2D::ShapeChanged() {
  if (link == nullptr) return;
  if (BuildPieces() && link->rigidbody != nullptr) link->rigidbody->RefreshMass();
  PhysicsSystem::FlushTriggerEvents();
}

void Collider2D::Attach() {
  if (link != nullptr) return;
  PhysicsSystem::EnsureInstalled();
  owner.layer = Layer();
  if (Rigidbody2D* rb = BodyFor(GetGameObject())) {
    link = rb->Link();
  } else {
    ownLink = std::make_unique<PhysicsBodyLink>();
    ownLink->transform = &GetTransform();
    b2BodyDef def;
    def.type = b2_staticBody;
    ownLink->body = PhysicsSystem::World().Box2D().CreateBody(&def);
    ownLink->RecordScale();
    ownLink->PullFromTransform();
    PhysicsSystem::AddLink(*ownLink);
    link = ownLink.get();
  }
  link->colliders.push_back(this);
  if (BuildPieces() && link->rigidbody != nullptr) link->rigidbody->RefreshMass();
  PhysicsSystem::FlushTriggerEvents();
}

void Collider2D::Detach() {
  if (link == nullptr) return;
  const bool hadFixtures = !owner.fixtures.empty();
  Rigidbody2D* rb = link->rigidbody;
  PhysicsSystem::World().RemovePieces(owner, ownLink != nullptr || (rb != nullptr && rb->IsLeaving()));
  std::erase(link->colliders, this);
  link = nullptr;
  if (ownLink) {
    PhysicsSystem::RemoveLink(*ownLink);
    PhysicsSystem::World().DestroyBody(ownLink->body);
    ownLink.reset();
  } else if (rb != nullptr && hadFixtures) {
    rb->RefreshMass();
  }
  PhysicsSystem::FlushTriggerEvents();
}

void Collider2D::Reattach() {
  Detach();
  // The search for a body runs afresh here, so a changed parent or a removed Rigidbody2D is picked
  // up.
  if (IsActiveAndEnabled()) Attach();
}

bool Collider2D::BuildPieces() {
  if (link == nullptr) return false;
  PhysicsWorld& world = PhysicsSystem::World();
  const bool hadFixtures = !owner.fixtures.empty();
  world.RemovePieces(owner);
  // A collider on its own static body never adds mass to anything.
  owner.massless = density == 0.0f || link->rigidbody == nullptr;

  const Transform& bodyTransform = *link->transform;
  Frame frame;
  Vector3 bodyPosition = bodyTransform.Position();
  frame.origin = bodyPosition.XY();
  float angle = AngleAboutZ(bodyTransform.Rotation());
  frame.cosA = std::cos(angle);
  frame.sinA = std::sin(angle);
  const Transform& own = GetTransform();
  Vector3 scale = own.LossyScale();
  float radiusScale = std::max(std::fabs(scale.x), std::fabs(scale.y));

  // A stage builds thousands of colliders: the lists keep their room from one build to the next.
  static thread_local std::vector<Piece> spare;
  static thread_local std::vector<Vector2> spareMapped;
  std::vector<Piece> pieces = std::move(spare);
  std::vector<Vector2> mapped = std::move(spareMapped);
  pieces.clear();
  CollectPieces(pieces);
  int skipped = 0;
  for (const Piece& piece : pieces) {
    if (piece.circle) {
      b2CircleShape circle;
      circle.m_p = frame.ToBody(own.TransformPoint({piece.center.x + offset.x, piece.center.y + offset.y, 0.0f}));
      circle.m_radius = piece.radius * radiusScale;
      if (!(circle.m_radius > b2_linearSlop * 0.5f)) {
        ++skipped;
        continue;
      }
      world.AddPiece(owner, *link->body, circle, density, friction, bounciness, isTrigger);
      continue;
    }
    mapped.clear();
    for (Vector2 p : piece.points) {
      b2Vec2 b = frame.ToBody(own.TransformPoint({p.x + offset.x, p.y + offset.y, 0.0f}));
      mapped.push_back({b.x, b.y});
    }
    std::vector<Vector2> hull = PolygonDecomposer::ConvexHull(mapped, 0.5f * b2_linearSlop);
    if (hull.size() < 3 || PolygonDecomposer::SignedArea2(hull) < MinPieceArea2) {
      ++skipped;
      continue;
    }
    for (const std::vector<Vector2>& part : PolygonDecomposer::SplitConvex(hull)) {
      b2Vec2 vertices[b2_maxPolygonVertices];
      for (size_t i = 0; i < part.size(); ++i) vertices[i] = {part[i].x, part[i].y};
      b2PolygonShape polygon;
      polygon.Set(vertices, static_cast<int32>(part.size()));
      world.AddPiece(owner, *link->body, polygon, density, friction, bounciness, isTrigger);
    }
  }
  spare = std::move(pieces);
  spareMapped = std::move(mapped);
  if (skipped > 0) {
    Log::Warning("[Physics] collider on \"" + GetGameObject().Name() + "\": " + std::to_string(skipped) +
                 " piece(s) have no area at the current scale and were left out");
  }
  return hadFixtures || !owner.fixtures.empty();
}

}  // namespace Kiln
