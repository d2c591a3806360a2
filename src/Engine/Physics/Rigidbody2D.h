#pragma once
// A simulated 2D body that moves its GameObject. Colliders on the object and on descendants without a rigid
// body of their own put their pieces on it.
//
// Transform sync: before each fixed step a body whose transform was moved by code is moved there (teleport,
// velocity kept); after the step a dynamic body, or a kinematic body with velocity, writes its position and
// its rotation about z (degrees on the transform) back; the transform's depth (z) is kept.
//
// Forces: AddTorque and AddForce accumulate and act during the next fixed step only (the step after the
// call), then the accumulation is cleared, whatever the frame rate; while the step length pauses physics
// they wait for the next step. ResetAccumulatedForces drops what has not acted yet.
//
// Body types: Dynamic (forces, gravity, joints, collisions), Kinematic (moves only by its velocity or by
// code, pushes dynamic bodies, is not pushed; switching keeps the current velocity), Static (never moves by
// itself). A disabled component or an inactive object has no body; Simulated(false) keeps the body out of the
// simulation (no collisions, no triggers, its joints hold nothing).
//
// Main thread only. Units: metres, kilograms, seconds; angles in degrees.

#include <memory>

#include "Engine/Component.h"
#include "Engine/Vector.h"

class b2Body;

namespace Kiln {

struct PhysicsBodyLink;

// How a body is simulated.
enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class Rigidbody2D final : public Component {
 public:
  Rigidbody2D();
  ~Rigidbody2D() override;

  // The body type (default Dynamic).
  RigidbodyType2D BodyType() const { return bodyType; }
  // Changes the body type in place (contacts and joints stay).
  void SetBodyType(RigidbodyType2D value);
  // True while the body takes part in the simulation (default true).
  bool Simulated() const { return simulated; }
  // Switches the simulation of the body on or off; off ends its trigger overlaps at once.
  void SetSimulated(bool value);
  // Mass in kg (default 1); the rotational inertia follows the collider shapes.
  float Mass() const { return mass; }
  // Sets the mass (values <= 0 are refused).
  void SetMass(float value);
  // Linear drag, 1/s (default 0).
  float Drag() const { return linearDrag; }
  // Sets the linear drag.
  void SetDrag(float value);
  // Angular drag, 1/s (default 0.05).
  float AngularDrag() const { return angularDrag; }
  // Sets the angular drag.
  void SetAngularDrag(float value);
  // Gravity multiplier (default 1).
  float GravityScale() const { return gravityScale; }
  // Sets the gravity multiplier.
  void SetGravityScale(float value);

  // Linear velocity, metres per second.
  Vector2 Velocity() const;
  // Sets the linear velocity.
  void SetVelocity(Vector2 value);
  // Angular velocity, degrees per second (counter-clockwise positive).
  float AngularVelocity() const;
  // Sets the angular velocity.
  void SetAngularVelocity(float degreesPerSecond);
  // Position of the body, world units (the transform's x and y after the last sync).
  Vector2 Position() const;
  // Rotation of the body about z, degrees.
  float Rotation() const;

  // Adds a torque (newton metres, counter-clockwise positive) that acts during the next fixed step.
  void AddTorque(float torque);
  // Adds a force at the centre of mass (newtons) that acts during the next fixed step.
  void AddForce(Vector2 force);
  // Torque waiting for the next step.
  float AccumulatedTorque() const { return pendingTorque; }
  // Force waiting for the next step.
  Vector2 AccumulatedForce() const { return pendingForce; }
  // Drops the torque and force that have not acted yet.
  void ResetAccumulatedForces();
  // True when the body is asleep (resting) or has no body.
  bool IsSleeping() const;
  // Wakes the body.
  void WakeUp();

  // Engine internal: the Box2D body (nullptr while disabled).
  b2Body* Body() const;
  // Engine internal: the link the colliders use (nullptr while disabled).
  PhysicsBodyLink* Link() const { return link.get(); }
  // Engine internal: re-applies the mass after the pieces changed.
  void RefreshMass();
  // Engine internal: true while the body is being taken down (its colliders leave it first).
  bool IsLeaving() const { return leaving; }
  // Engine internal: moves the waiting force and torque onto the body (before a step).
  void ApplyPendingForces();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void CreateBody();
  void DestroyBody(bool reattachColliders);

  std::unique_ptr<PhysicsBodyLink> link;
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  bool simulated = true;
  float mass = 1.0f;
  float linearDrag = 0.0f;
  float angularDrag = 0.05f;
  float gravityScale = 1.0f;
  Vector2 velocity;
  float angularVelocityDegrees = 0.0f;
  float pendingTorque = 0.0f;
  Vector2 pendingForce;
  bool forcesQueued = false;
  // True while the body is being taken down: its colliders leave it, and its mass no longer matters.
  bool leaving = false;
};

}  // namespace Kiln
