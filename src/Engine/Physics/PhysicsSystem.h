#pragma once
// The running physics layer behind Physics2D and the physics components: the one PhysicsWorld, the bodies
// that follow transforms, the per-step work around Box2D's step, and the delivery of trigger callbacks.
//
// Each frame, in the App's physics phase, the game time owed (Time::DeltaTime, scaled) is turned into fixed
// steps. Each step: bodies whose transform was moved by code are moved to it; torques and forces added since
// the last step are applied; Box2D steps; bodies the simulation moved write their pose back to their
// transforms; the trigger enter/exit callbacks the step produced are delivered. Disabling or destroying
// colliders and bodies delivers their exit callbacks at once, outside Box2D.
//
// The layer hooks itself into the App the first time a physics component is enabled under it, and resets
// its settings (step length, gravity, layer matrix) for every new App. Engine internal. Main thread only.

#include <cstdint>

namespace Kiln {

class PhysicsWorld;
struct PhysicsBodyLink;
class Rigidbody2D;
class HingeJoint2D;

class PhysicsSystem {
 public:
  // The world (created on first use).
  static PhysicsWorld& World();
  // Hooks the frame step into the current App (once per App).
  static void EnsureInstalled();
  // Engine reset, after every object is gone: a fresh world (so a new run starts from the same Box2D
  // state as the first one), no pending events, not hooked into any App.
  static void ResetStatic();

  // Body links that follow transforms; registration order is the order of every per-step pass.
  static void AddLink(PhysicsBodyLink& link);
  static void RemoveLink(PhysicsBodyLink& link);
  // Rigid bodies with force or torque waiting for the next step.
  static void QueueForces(Rigidbody2D& body);
  static void DropForces(Rigidbody2D& body);
  // Joints that want rebuilding when a body they use appears.
  static void AddJoint(HingeJoint2D& joint);
  static void RemoveJoint(HingeJoint2D& joint);
  // A rigid body got its Box2D body: joints that use it are built.
  static void BodyCreated(Rigidbody2D& body);

  // Moves every body whose transform was moved by code (before steps and queries).
  static void SyncTransforms();
  // Delivers the trigger callbacks recorded by the world so far (nested calls only queue).
  static void FlushTriggerEvents();
  // Forgets recorded trigger events without delivering them (teardown without callbacks).
  static void DropTriggerEvents();
  // The physics phase of a frame: the fixed steps owed by this frame's game time.
  static void FrameStep();
  // One fixed step with its transform sync, forces and callbacks.
  static void SingleStep();
  // Starts the simulation afresh (PhysicsWorld::TryRenewSimulation) when the world holds only colliders
  // without a rigid body and no joint: their pieces are taken out, Box2D's world is made anew and they are
  // put back in the order they were in. False (nothing changed) while a rigid body or a joint is in it.
  static bool TryRenewWorld();
  // A bulk drop (PhysicsWorld::BeginBulkDrop); the outermost end starts the world afresh (TryRenewWorld)
  // when it set bodies aside, and destroys them when that is not possible.
  static void BeginBulkDrop();
  static void EndBulkDrop();
};

}  // namespace Kiln
