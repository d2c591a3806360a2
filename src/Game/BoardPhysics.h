#pragma once
// The board's 2D physics: one Box2D world with the few things the board needs — bodies that follow their
// objects, colliders made of convex pieces, pins (revolute joints to the world), per-pair collision ignoring,
// a trigger zone with enter/exit events, point and circle queries by layer mask, and fixed stepping with a
// settable step length.
//
// Why here and not on the engine's physics components: the board's rules (collider enable flags kept while a
// body is not simulated, queries that still see unsimulated planks, the exact overlap rule of the hole check)
// are few and specific, and keeping them in one small class lets the game's tests drive them step by step.
//
// Lifetime: one world per running App (Instance() rebuilds it when a new App is running); components create
// their bodies and colliders in Awake and release them in OnDestroy. Stepping runs in the App's physics
// phase on scaled game time. Main thread only. Units: metres, seconds; rotations of transforms in degrees.

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Engine/Vector.h"

namespace Kiln {
class App;
class Component;
class Transform;
}  // namespace Kiln

namespace Velmora {

// Physics layers of the board. Planks and plank holes have their own layers so that queries can pick them by
// mask (PlanksAndPlankHolesMask = 2560 is the obstructed-holes query).
struct BoardLayers {
  static constexpr int BaseHole = 8;
  static constexpr int Plank = 9;
  static constexpr int Screw = 10;
  static constexpr int PlankHole = 11;
  static constexpr int Board = 12;
  static constexpr int Catcher = 13;
  static constexpr uint32_t PlanksAndPlankHolesMask = (1u << Plank) | (1u << PlankHole);
  // Layers a tap's point and circle queries look at: board, board holes, planks and plank holes.
  static constexpr uint32_t ClickQueryMask = (1u << Board) | (1u << BaseHole) | (1u << Plank) | (1u << PlankHole);
};

// One convex piece of a collider, in the collider's local units before its scale.
struct ColliderPiece {
  enum class Kind { Circle, Box, Polygon };
  Kind kind = Kind::Box;
  Kiln::Vector2 center;                // Circle, Box: centre
  float radius = 0.5f;                 // Circle
  Kiln::Vector2 size{1.0f, 1.0f};      // Box: full size
  float angleDegrees = 0.0f;           // Box: rotation about its centre
  std::vector<Kiln::Vector2> points;   // Polygon: convex, 3..8 points

  static ColliderPiece Circle(Kiln::Vector2 center, float radius);
  static ColliderPiece Box(Kiln::Vector2 center, Kiln::Vector2 size, float angleDegrees = 0.0f);
  static ColliderPiece Polygon(std::vector<Kiln::Vector2> points);
};

class BoardPhysics;

// A collider: pieces on a body, a layer, an enabled flag and a mode. Owned by the component that made it
// (through BoardPhysics::CreateCollider); that component is handed back by queries and trigger events.
class BoardCollider {
 public:
  // Solid: collides with solids (unless ignored). Trigger: reports overlaps with solids, never pushes.
  // QueryOnly: seen by queries only (board, holes).
  enum class Mode { Solid, Trigger, QueryOnly };

  // Unique id, in creation order (queries report colliders in this order).
  uint32_t Id() const { return id; }
  // Physics layer 0..31.
  int Layer() const { return layer; }
  Mode GetMode() const { return mode; }
  // The component this collider belongs to.
  Kiln::Component& Owner() const { return *owner; }
  // True while the collider takes part in contacts and queries.
  bool Enabled() const { return enabled; }
  // Switches the collider on (pieces rebuilt with the given scale) or off.
  void SetEnabled(bool value);
  // Scale applied to the pieces the next time they are built (x and y).
  void SetScale(Kiln::Vector2 value) { scale = value; }
  // The pieces, unscaled.
  const std::vector<ColliderPiece>& Pieces() const { return pieces; }
  // Offset of the pieces in the body's frame (world units, not scaled).
  void SetOffset(Kiln::Vector2 value) { offset = value; }
  // Radius of the first circle piece times the scale's x (0 when none).
  float CircleRadius() const;
  // True when enabled and a piece contains the world point.
  bool ContainsPoint(Kiln::Vector2 world) const;
  // True when enabled and a piece is strictly closer than radius to centre (the thin skin of polygons does not
  // count).
  bool OverlapsCircle(Kiln::Vector2 center, float radius) const;
  // The body the pieces sit on.
  b2Body* Body() const { return body; }

 private:
  friend class BoardPhysics;
  void Build();
  void Clear();

  BoardPhysics* physics = nullptr;
  Kiln::Component* owner = nullptr;
  b2Body* body = nullptr;
  uint32_t id = 0;
  int layer = 0;
  Mode mode = Mode::Solid;
  bool enabled = false;
  float density = 1.0f;
  float friction = 0.3f;
  Kiln::Vector2 scale{1.0f, 1.0f};
  Kiln::Vector2 offset;
  std::vector<ColliderPiece> pieces;
  std::vector<b2Fixture*> fixtures;
};

// Told about overlap changes of its trigger collider, after the step in which they happened.
class IBoardTriggerListener {
 public:
  virtual ~IBoardTriggerListener() = default;
  // other started to overlap the trigger.
  virtual void OnBoardTriggerEnter(BoardCollider& other) = 0;
  // other stopped overlapping the trigger.
  virtual void OnBoardTriggerExit(BoardCollider& other) = 0;
};

class BoardPhysics {
 public:
  // The default step length, seconds.
  static constexpr float DefaultStepLength = 1.0f / 50.0f;
  // Steps one frame may run at most (a slow frame drops the rest).
  static constexpr int MaxStepsPerFrame = 8;

  // The world of the running App, made (and hooked into the App's physics phase) on first use.
  static BoardPhysics& Instance();
  // True when a world exists for the running App.
  static bool HasInstance();
  // Drops the world (tests, in-process restart). Components must have released their bodies.
  static void UnloadStatic();

  BoardPhysics();
  ~BoardPhysics();
  BoardPhysics(const BoardPhysics&) = delete;
  BoardPhysics& operator=(const BoardPhysics&) = delete;

  // Makes a body for transform's object: dynamic, kinematic or static. Not simulated until SetSimulated.
  b2Body* CreateBody(Kiln::Transform& transform, b2BodyType type);
  // Destroys a body with its fixtures and pins; colliders on it must be released first.
  void DestroyBody(b2Body* body);
  // Switches a body's simulation on or off; switching on takes the transform's place first.
  void SetSimulated(b2Body* body, bool simulated);
  // Moves a body to its transform's world position and z rotation.
  void SyncBodyFromTransform(b2Body* body);
  // Sets a body's type; becoming kinematic stops it where it is.
  void SetBodyType(b2Body* body, b2BodyType type);
  // Clears velocity, angular velocity and accumulated force and torque.
  static void ResetMotion(b2Body* body);

  // Makes a collider of owner on body (disabled; SetEnabled builds it). Owned by the caller.
  std::unique_ptr<BoardCollider> CreateCollider(Kiln::Component& owner, b2Body* body, int layer,
                                                BoardCollider::Mode mode, std::vector<ColliderPiece> pieces,
                                                float density = 1.0f);
  // Forgets a collider (its pieces are removed). Called by ~BoardCollider's owner through ReleaseCollider.
  void ReleaseCollider(std::unique_ptr<BoardCollider>& collider);
  // Registers the listener of a trigger collider (nullptr removes it).
  void SetTriggerListener(const BoardCollider& trigger, IBoardTriggerListener* listener);

  // Makes a and b ignore (true) or collide with (false) each other.
  void IgnoreCollision(const BoardCollider& a, const BoardCollider& b, bool ignore = true);
  // True when the pair is ignored.
  bool IsIgnored(const BoardCollider& a, const BoardCollider& b) const;
  // Number of ignored pairs.
  size_t IgnoredPairCount() const { return ignored.size(); }

  // Pins body at a world point (a revolute joint to the world). Returns the pin.
  b2Joint* Pin(b2Body* body, Kiln::Vector2 worldPoint);
  // Removes a pin (nullptr is ignored).
  void Unpin(b2Joint* pin);

  // Enabled colliders in layerMask that contain point, in creation order.
  void OverlapPoint(Kiln::Vector2 point, uint32_t layerMask, std::vector<BoardCollider*>& out) const;
  // Enabled colliders in layerMask strictly closer than radius to center, in creation order.
  void OverlapCircle(Kiln::Vector2 center, float radius, uint32_t layerMask, std::vector<BoardCollider*>& out) const;

  // Length of a fixed step, seconds.
  float StepLength() const { return stepLength; }
  // Sets the step length (> 0). Time already owed is kept up to one new step, so ending a long pause does not
  // run a burst of catch-up steps.
  void SetStepLength(float seconds);
  // Adds deltaSeconds of game time and runs the steps owed. Returns the steps run.
  int Advance(float deltaSeconds);
  // Runs one step now: Box2D, then transforms of moving bodies, then trigger events.
  void Step();
  // Simulated time: the sum of the steps run, seconds.
  double PhysicsTime() const { return physicsTime; }
  // Steps run so far.
  int64_t StepCount() const { return stepCount; }
  // The Box2D world (benchmarks, tests).
  b2World& World() { return *world; }

 private:
  class Filter;
  class Listener;
  struct TriggerEvent {
    uint32_t trigger;
    uint32_t other;
    bool enter;
  };
  struct TriggerEntry {
    uint32_t id;
    IBoardTriggerListener* listener;
  };
  static uint64_t PairKey(uint32_t a, uint32_t b);
  void DeliverTriggerEvents();
  BoardCollider* FindCollider(uint32_t id) const;
  friend class BoardCollider;

  std::unique_ptr<b2World> world;
  std::unique_ptr<Filter> filter;
  std::unique_ptr<Listener> listener;
  b2Body* ground = nullptr;
  std::vector<BoardCollider*> colliders;  // creation order
  std::vector<b2Body*> movingBodies;      // bodies whose transform follows the simulation
  std::unordered_set<uint64_t> ignored;
  std::vector<TriggerEntry> triggers;
  std::vector<TriggerEvent> events;
  std::vector<TriggerEvent> delivering;
  uint32_t nextId = 1;
  float stepLength = DefaultStepLength;
  double accumulator = 0.0;
  double physicsTime = 0.0;
  int64_t stepCount = 0;
};

}  // namespace Velmora
