/*
 * Creates and removes the Box2D revolute joint behind a hinge component. Build does nothing if a
 * joint exists, the component is inactive or a body is missing, so it can be called again whenever
 * that may have changed. Setters that affect the joint definition go through Rebuild, which
 * removes the joint and builds a new one from the current transforms.
 */
#include "Engine/Physics/HingeJoint2D.h"

#include <box2d/box2d.h>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/PhysicsBodyLink.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

// A world point in the frame of a body that follows transform (position and rotation about z).
b2Vec2 BodyLocal(const Transform& transform, Vector3 world) {
  Vector3 origin = transform.Position();
  float angle = AngleAboutZ(transform.Rotation());
  float c = std::cos(angle), s = std::sin(angle);
  float dx = world.x - origin.x, dy = world.y - origin.y;
  return {c * dx + s * dy, -s * dx + c * dy};
}

}  // namespace

HingeJoint2D::~HingeJoint2D() {
  Remove();
  if (registered) PhysicsSystem::RemoveJoint(*this);
}

void HingeJoint2D::SetConnectedBody(Rigidbody2D* body) {
  connectedBody = body;
  Rebuild();
}

void HingeJoint2D::SetAnchor(Vector2 value) {
  anchor = value;
  Rebuild();
}

void HingeJoint2D::SetConnectedAnchor(Vector2 value) {
  connectedAnchor = value;
  // Without this, Build would overwrite the value just given with a computed anchor.
  autoConfigure = false;
  Rebuild();
}

void HingeJoint2D::SetEnableCollision(bool value) {
  enableCollision = value;
  Rebuild();
}

bool HingeJoint2D::Uses(const Rigidbody2D& body) const {
  return connectedBody.Get() == &body || GetGameObject().GetComponent<Rigidbody2D>() == &body;
}

void HingeJoint2D::OnEnable() {
  // Registration is tracked apart from the joint: the component stays registered even when Build
  // cannot make a joint yet.
  if (!registered) {
    registered = true;
    PhysicsSystem::AddJoint(*this);
  }
  Build();
}

void HingeJoint2D::OnDisable() {
  Remove();
  if (registered) {
    registered = false;
    PhysicsSystem::RemoveJoint(*this);
  }
}

void HingeJoint2D::Rebuild() {
  Remove();
  if (IsActiveAndEnabled()) Build();
}

void HingeJoint2D::Remove() {
  if (joint == nullptr) return;
  PhysicsSystem::World().Box2D().DestroyJoint(joint);
  joint = nullptr;
}

void HingeJoint2D::Build() {
  if (joint != nullptr || !IsActiveAndEnabled()) return;
  Rigidbody2D* own = GetGameObject().GetComponent<Rigidbody2D>();
  if (own == nullptr) {
    // Build may run many times, so the missing body is reported once in the component's life.
    if (!missingBodyLogged) {
      Log::Error("[Physics] hinge joint on \"" + GetGameObject().Name() + "\" needs a Rigidbody2D on its object");
      missingBodyLogged = true;
    }
    return;
  }
  b2Body* bodyA = own->Body();
  if (bodyA == nullptr) return;  // built when the body appears
  Rigidbody2D* other = connectedBody.Get();
  // Without a connected body the joint holds on to the world's ground body, whose local frame is
  // treated below as world space.
  b2Body* bodyB = other != nullptr ? other->Body() : PhysicsSystem::World().Ground();
  if (bodyB == nullptr || bodyB == bodyA) return;

  // Anchors come from the transforms, not from the bodies: a body moved by code this frame is moved to its
  // transform before the next step, and the joint must pin where the objects are now.
  const Transform& transformA = GetTransform();
  Vector3 anchorWorld = transformA.TransformPoint({anchor.x, anchor.y, 0.0f});
  Vector3 connectedWorld;
  if (autoConfigure) {
    connectedWorld = anchorWorld;
    // Stored as well as used, so ConnectedAnchor() reports the computed point and it remains if
    // auto-configuration is later turned off.
    connectedAnchor = other != nullptr ? other->GetTransform().InverseTransformPoint(anchorWorld).XY() : anchorWorld.XY();
  } else {
    connectedWorld = other != nullptr ? other->GetTransform().TransformPoint({connectedAnchor.x, connectedAnchor.y, 0.0f})
                                      : Vector3(connectedAnchor.x, connectedAnchor.y, 0.0f);
  }
  b2RevoluteJointDef def;
  def.bodyA = bodyA;
  def.bodyB = bodyB;
  def.localAnchorA = BodyLocal(transformA, anchorWorld);
  float angleA = AngleAboutZ(transformA.Rotation());
  if (other != nullptr) {
    def.localAnchorB = BodyLocal(other->GetTransform(), connectedWorld);
    // Box2D measures the joint angle relative to this difference, so the hinge starts at angle
    // zero: with this object at 30 degrees and the other at 50, the reference is 20 degrees, held
    // in radians.
    def.referenceAngle = AngleAboutZ(other->GetTransform().Rotation()) - angleA;
  } else {
    def.localAnchorB = b2Vec2(connectedWorld.x, connectedWorld.y);
    def.referenceAngle = -angleA;
  }
  def.collideConnected = enableCollision;
  // Lets code that only has the Box2D joint find its way back to this component.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  joint = PhysicsSystem::World().Box2D().CreateJoint(&def);
}

}  // namespace Kiln
