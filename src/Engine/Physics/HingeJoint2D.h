#pragma once
// A hinge (revolute joint) that pins a point of this object's Rigidbody2D to a point of another rigid body,
// or to a fixed point of the world: while enabled the two points are held together and the bodies can only
// turn about them. Needs a Rigidbody2D on the same object.
//
// Anchor is in this object's local space; ConnectedAnchor in the connected body's object's local space, or
// a world point without a connected body. With AutoConfigureConnectedAnchor (the default) the connected anchor
// is computed when the joint is switched on, so the joint pins the bodies where they are at that moment.
//
// Disabling the component removes the joint; enabling it pins again. The joint waits while one of its bodies
// is disabled and comes back when it is enabled. Main thread only. Units: world units.

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Vector.h"

class b2Joint;

namespace Kiln {

class Rigidbody2D;

class HingeJoint2D final : public Component {
 public:
  HingeJoint2D() = default;
  ~HingeJoint2D() override;

  // The connected body, or nullptr for the world.
  Rigidbody2D* ConnectedBody() const { return connectedBody.Get(); }
  // Sets the connected body (the joint is rebuilt).
  void SetConnectedBody(Rigidbody2D* body);
  // The pinned point in this object's local space.
  Vector2 Anchor() const { return anchor; }
  // Sets the anchor (the joint is rebuilt).
  void SetAnchor(Vector2 value);
  // The pinned point on the connected side (see the header comment).
  Vector2 ConnectedAnchor() const { return connectedAnchor; }
  // Sets the connected anchor and turns AutoConfigureConnectedAnchor off (the joint is rebuilt).
  void SetConnectedAnchor(Vector2 value);
  // True when the connected anchor is computed on switching on (default true).
  bool AutoConfigureConnectedAnchor() const { return autoConfigure; }
  // Sets AutoConfigureConnectedAnchor.
  void SetAutoConfigureConnectedAnchor(bool value) { autoConfigure = value; }
  // True when the two jointed bodies may collide with each other (default false).
  bool EnableCollision() const { return enableCollision; }
  // Sets EnableCollision (the joint is rebuilt).
  void SetEnableCollision(bool value);
  // True while the joint holds (enabled, both bodies present).
  bool IsHolding() const { return joint != nullptr; }

  // Engine internal: builds the joint when it should exist and can.
  void Build();
  // Engine internal: removes the joint.
  void Remove();
  // Engine internal: Box2D destroyed the joint with one of its bodies.
  void JointDestroyedByWorld() { joint = nullptr; }
  // Engine internal: true when body is one of the joint's bodies.
  bool Uses(const Rigidbody2D& body) const;
  // Engine internal: the joint's index in PhysicsSystem's list while registered.
  size_t registryIndex = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Rebuild();

  ObjectPtr<Rigidbody2D> connectedBody;
  Vector2 anchor;
  Vector2 connectedAnchor;
  bool autoConfigure = true;
  bool enableCollision = false;
  b2Joint* joint = nullptr;
  bool registered = false;
  bool missingBodyLogged = false;
};

}  // namespace Kiln
