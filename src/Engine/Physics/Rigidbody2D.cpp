#include "Engine/Physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Physics/Collider2D.h"
#include "Engine/Physics/PhysicsBodyLink.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

constexpr float DegreesPerRadian = 180.0f / std::numbers::pi_v<float>;

b2BodyType ToBox2D(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}

bool AnyWatched(const Transform& t) {
  if (t.WatcherCount() > 0) return true;
  for (const Transform* child : t.Children()) {
    if (AnyWatched(*child)) return true;
  }
  return false;
}

// False when no collider under own's object can be in the world yet. A collider in the world sits on a body
// that follows its own transform or that of an object above it, and every such body watches the transform it
// follows; so when nothing from the root down to own (but own's new body) and nothing below it is watched,
// there is nothing to move and the walk over every component below (a type test each) is skipped.
bool MayHoldCollidersInWorld(const Transform& own) {
  for (const Transform* t = own.Parent(); t != nullptr; t = t->Parent()) {
    if (t->WatcherCount() > 0) return true;
  }
  if (own.WatcherCount() > 1) return true;
  for (const Transform* child : own.Children()) {
    if (AnyWatched(*child)) return true;
  }
  return false;
}

}  // namespace

Rigidbody2D::Rigidbody2D() = default;

Rigidbody2D::~Rigidbody2D() {
  if (link) {
    DestroyBody(false);
    PhysicsSystem::DropTriggerEvents();
  }
  // The queue was handed this object and DestroyBody does not touch it, so the entry is dropped
  // here.
  if (forcesQueued) PhysicsSystem::DropForces(*this);
}

b2Body* Rigidbody2D::Body() const { return link ? link->body : nullptr; }

void Rigidbody2D::SetBodyType(RigidbodyType2D value) {
  if (bodyType == value) return;
  bodyType = value;
  if (b2Body* body = Body()) {
    body->SetType(ToBox2D(value));
    // SetType makes Box2D recompute the mass from the fixtures, so the mass asked for has to be
    // set again.
    RefreshMass();
    PhysicsSystem::FlushTriggerEvents();
  }
}

void Rigidbody2D::SetSimulated(bool value) {
  if (simulated == value) return;
  simulated = value;
  if (b2Body* body = Body()) {
    // A body switched on makes its broad-phase entries where it stands: bring it to its transform first (as
    // the next step would), so they are made once, in the right place, instead of made and moved.
    if (value) link->PullIfMoved();
    body->SetEnabled(value);
    PhysicsSystem::FlushTriggerEvents();
  }
}

void Rigidbody2D::SetMass(float value) {
  // Written this way round, the test turns away NaN as well as zero and negative values.
  if (!(value > 0.0f)) return;
  mass = value;
  RefreshMass();
}

void Rigidbody2D::SetDrag(float value) {
  linearDrag = value;
  if (b2Body* body = Body()) body->SetLinearDamping(value);
}

void Rigidbody2D::SetAngularDrag(float value) {
  angularDrag = value;
  if (b2Body* body = Body()) body->SetAngularDamping(value);
}

void Rigidbody2D::SetGravityScale(float value) {
  gravityScale = value;
  if (b2Body* body = Body()) body->SetGravityScale(value);
}

Vector2 Rigidbody2D::Velocity() const {
  if (b2Body* body = Body()) return {body->GetLinearVelocity().x, body->GetLinearVelocity().y};
  return velocity;
}

void Rigidbody2D::SetVelocity(Vector2 value) {
  velocity = value;
  if (b2Body* body = Body()) body->SetLinearVelocity(b2Vec2(value.x, value.y));
}

float Rigidbody2D::AngularVelocity() const {
  if (b2Body* body = Body()) return body->GetAngularVelocity() * DegreesPerRadian;
  return angularVelocityDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  angularVelocityDegrees = degreesPerSecond;
  if (b2Body* body = Body()) body->SetAngularVelocity(degreesPerSecond / DegreesPerRadian);
}

Vector2 Rigidbody2D::Position() const {
  if (b2Body* body = Body()) return {body->GetPosition().x, body->GetPosition().y};
  return GetTransform().Position().XY();
}

float Rigidbody2D::Rotation() const {
  if (b2Body* body = Body()) return body->GetAngle() * DegreesPerRadian;
  return AngleAboutZ(GetTransform().Rotation()) * DegreesPerRadian;
}

void Rigidbody2D::AddTorque(float torque) {
  pendingTorque += torque;
  // The flag keeps this object in the queue once, however many torques and forces are added before
  // they are applied.
  if (!forcesQueued) {
    forcesQueued = true;
    PhysicsSystem::QueueForces(*this);
  }
}

void Rigidbody2D::AddForce(Vector2 force) {
  pendingForce += force;
  if (!forcesQueued) {
    forcesQueued = true;
    PhysicsSystem::QueueForces(*this);
  }
}

void Rigidbody2D::ResetAccumulatedForces() {
  pendingTorque = 0.0f;
  pendingForce = {};
  if (forcesQueued) {
    forcesQueued = false;
    PhysicsSystem::DropForces(*this);
  }
}

bool Rigidbody2D::IsSleeping() const {
  b2Body* body = Body();
  return body == nullptr || !body->IsAwake();
}

void Rigidbody2D::WakeUp() {
  if (b2Body* body = Body()) body->SetAwake(true);
}

void Rigidbody2D::ApplyPendingForces() {
  forcesQueued = false;
  b2Body* body = Body();
  if (body != nullptr && body->IsEnabled()) {
    // Zero sums are skipped because applying them would wake a sleeping body.
    if (pendingTorque != 0.0f) body->ApplyTorque(pendingTorque, true);
    if (pendingForce.x != 0.0f || pendingForce.y != 0.0f) body->ApplyForceToCenter(b2Vec2(pendingForce.x, pendingForce.y), true);
  }
  // The sums are cleared even without an enabled body, so forces added in that state are lost
  // rather than saved up.
  pendingTorque = 0.0f;
  pendingForce = {};
}

void Rigidbody2D::RefreshMass() {
  b2Body* body = Body();
  if (body == nullptr || leaving || body->GetType() != b2_dynamicBody) return;
  body->ResetMassData();
  b2MassData data;
  body->GetMassData(&data);
  // Keep the shapes' mass distribution, scaled to the mass asked for (inertia is about the body origin).
  float ratio = data.mass > 0.0f ? mass / data.mass : 0.0f;
  data.I *= ratio;
  data.mass = mass;
  body->SetMassData(&data);
}

void Rigidbody2D::OnEnable() { CreateBody(); }

void Rigidbody2D::OnDisable() { DestroyBody(true); }

void Rigidbody2D::CreateBody() {
  if (link) return;
  PhysicsSystem::EnsureInstalled();
  Transform& transform = GetTransform();
  b2BodyDef def;
  def.type = ToBox2D(bodyType);
  def.enabled = simulated;
  def.linearDamping = linearDrag;
  def.angularDamping = angularDrag;
  def.gravityScale = gravityScale;
  def.linearVelocity = b2Vec2(velocity.x, velocity.y);
  def.angularVelocity = angularVelocityDegrees / DegreesPerRadian;
  link = std::make_unique<PhysicsBodyLink>();
  link->transform = &transform;
  link->rigidbody = this;
  link->body = PhysicsSystem::World().Box2D().CreateBody(&def);
  link->RecordScale();
  link->PullFromTransform();
  PhysicsSystem::AddLink(*link);
  // Colliders of this object and of descendants that are not under a nearer rigid body move onto it.
  for (Collider2D* c : MayHoldCollidersInWorld(transform) ? GetGameObject().GetComponentsInChildren<Collider2D>()
                                                           : std::vector<Collider2D*>()) {
    if (!c->IsInWorld()) continue;
    Rigidbody2D* current = c->AttachedRigidbody();
    bool nearer = false;
    for (const Transform* t = &c->GetTransform(); t != nullptr && t != &transform; t = t->Parent()) {
      Rigidbody2D* rb = t->GetGameObject().GetComponent<Rigidbody2D>();
      if (rb != nullptr && rb->Link() != nullptr) nearer = true;
    }
    if (!nearer && current != this) c->Reattach();
  }
  RefreshMass();
  PhysicsSystem::FlushTriggerEvents();
  PhysicsSystem::BodyCreated(*this);
}

void Rigidbody2D::DestroyBody(bool reattachColliders) {
  if (!link) return;
  // Keep what the simulation knew, so a re-enabled body carries on.
  velocity = Velocity();
  angularVelocityDegrees = AngularVelocity();
  std::vector<Collider2D*> colliders = link->colliders;
  leaving = true;
  for (Collider2D* c : colliders) c->Detach();
  leaving = false;
  PhysicsSystem::RemoveLink(*link);
  std::unique_ptr<PhysicsBodyLink> gone = std::move(link);
  PhysicsSystem::World().DestroyBody(gone->body);
  gone.reset();
  PhysicsSystem::FlushTriggerEvents();
  if (reattachColliders) {
    for (Collider2D* c : colliders) {
      if (c->IsActiveAndEnabled()) c->Reattach();
    }
  }
}

}  // namespace Kiln
