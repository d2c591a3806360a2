#pragma once
// The engine's own Box2D world: one b2World with the contact filter (a layer collision matrix and a per-pair
// ignore set of colliders), sensor overlap tracking that turns Box2D's begin/end contacts into enter/exit
// events per pair of colliders, point and circle overlap queries, and fixed stepping by accumulated time.
//
// Engine internal: game code uses Rigidbody2D, the colliders, HingeJoint2D and Physics2D, which sit on top of
// this class; benchmarks and tests may use it directly.
//
// A "shape owner" is one collider: it owns any number of fixtures (its convex pieces) and carries the id the
// ignore set and the overlap counts use. The owner structure belongs to the caller, must be registered
// before fixtures are added to it and unregistered before it goes away.
//
// A collider whose layer pairs with no layer can never touch anything, so Box2D has no use for it: its pieces
// stay out of Box2D's broad phase, where every piece that moves or is added would otherwise meet them in the
// pair search (a board's holes and the board itself overlap most of what lies on it), and are kept in a grid
// of their own that only the queries read. This holds only for owners whose pieces add no mass
// (PhysicsShapeOwner::massless); the pieces change sides when the layer matrix or the owner's layer changes.
// Either way a piece answers queries and PieceContains alike.
//
// Box2D forbids changing the world inside its callbacks, so nothing here calls out while Box2D runs: overlap
// changes are recorded as events and taken by the caller after the step (or after the operation that
// destroyed fixtures) with TakeTriggerEvents. Main thread only. Units: metres, seconds, radians.

#include <box2d/box2d.h>
#include <box2d/b2_distance.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/Physics/FlatPairMap.h"
#include "Engine/Physics/PhysicsShapeOwner.h"
#include "Engine/Physics/QueryGrid.h"

namespace Kiln {

// A change of overlap between a sensor owner and another owner (either may be the sensor).
struct PhysicsTriggerEvent {
  uint32_t idA = 0;
  uint32_t idB = 0;
  void* userA = nullptr;
  void* userB = nullptr;
  // True: the pair started to overlap; false: it stopped.
  bool enter = true;
};

class PhysicsWorld {
 public:
  // The step length used until SetStepLength, in seconds.
  static constexpr float DefaultStepLength = 1.0f / 50.0f;
  // Steps run by one Advance call at most, so a slow frame cannot snowball into ever longer frames.
  static constexpr int DefaultMaxStepsPerAdvance = 16;

  // Creates an empty world with gravity (metres per second squared).
  explicit PhysicsWorld(b2Vec2 gravity = {0.0f, -9.81f});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The Box2D world (bodies and joints may be created on it directly; a body's user data belongs to this
  // class once a query-only piece is added to it).
  b2World& Box2D() { return *world; }
  // A static body at the origin, the anchor of joints connected to the world.
  b2Body* Ground() const { return ground; }

  // Gives owner its id and makes it known to events and queries.
  void RegisterOwner(PhysicsShapeOwner& owner);
  // Destroys owner's fixtures (recording exit events), removes it from the ignore set and forgets it.
  void UnregisterOwner(PhysicsShapeOwner& owner);
  // The registered owner with this id, or nullptr.
  PhysicsShapeOwner* FindOwner(uint32_t id) const;
  // Adds one convex piece (a circle or a polygon) to body for owner: a fixture, or a query-only piece when
  // owner's layer pairs with nothing and its pieces are massless. Returns the fixture, or nullptr for a
  // query-only piece. A dynamic body's mass is left as it was: the caller refreshes it
  // (b2Body::ResetMassData or SetMassData) once after adding its pieces.
  b2Fixture* AddPiece(PhysicsShapeOwner& owner, b2Body& body, const b2Shape& shape, float density, float friction,
                      float restitution, bool sensor);
  // Destroys every piece of owner (recording exit events for pieces that overlapped a sensor). bodyLeaves:
  // the body goes right after, so its mass is not kept up to date on the way.
  void RemovePieces(PhysicsShapeOwner& owner, bool bodyLeaves = false);
  // Number of pieces of owner, fixtures and query-only pieces.
  size_t PieceCount(const PhysicsShapeOwner& owner) const { return owner.fixtures.size() + owner.queryPieces.size(); }
  // True when a piece of owner contains point, at its body's pose now (enabled body or not).
  bool PieceContains(const PhysicsShapeOwner& owner, b2Vec2 point) const;
  // Must be called after a body was moved other than by a step (b2Body::SetTransform), before the next query.
  void BodyMoved() { queryPosesStale = true; }
  // Destroys a body with its fixtures, query-only pieces and joints (owners lose those pieces; joint owners
  // are told). While bodies are dropped in bulk, the body and its fixtures are only set aside (see
  // BeginBulkDrop).
  void DestroyBody(b2Body* body);

  // Between BeginBulkDrop and EndBulkDrop (they nest), bodies taken down and the fixtures of bodies about
  // to go leave Box2D only in name: their exit events are recorded exactly as if they were destroyed (same
  // events, same order, at the same calls), their joints go, and they are set aside, pairing with and
  // answering nothing. Box2D's broad phase is thus spared taking a whole stage out piece by piece when the
  // world is about to be made anew anyway (TryRenewSimulation discards them with the old world). A step
  // destroys what is set aside first.
  void BeginBulkDrop() { ++bulkDrops; }
  // Ends a bulk drop; the outermost one destroys the bodies still set aside (the world was not renewed).
  void EndBulkDrop();
  // True while a bulk drop is open.
  bool DroppingInBulk() const { return bulkDrops > 0; }
  // Number of bulk drops open (nested).
  int BulkDropDepth() const { return bulkDrops; }
  // Bodies set aside by a bulk drop and not yet discarded.
  size_t DroppedBodyCount() const { return droppedBodies.size(); }
  // Called when Box2D destroys a joint because one of its bodies went away.
  void SetJointGoodbye(std::function<void(b2Joint*)> callback) { jointGoodbye = std::move(callback); }

  // Makes the pair (a, b) ignore (true) or collide with (false) each other; existing contacts are
  // re-filtered at the next step. Both must be registered.
  void SetIgnore(PhysicsShapeOwner& a, PhysicsShapeOwner& b, bool ignore);
  // True when the pair is in the ignore set.
  bool IsIgnored(const PhysicsShapeOwner& a, const PhysicsShapeOwner& b) const;
  // Number of ignored pairs.
  size_t IgnoredPairCount() const { return ignoreSet.Size(); }
  // Sets whether layers a and b (0..31) collide; all pairs collide by default.
  void SetLayersCollide(int a, int b, bool collide);
  // True when layers a and b collide.
  bool LayersCollide(int a, int b) const { return (layerMasks[a & 31] >> (b & 31)) & 1u; }
  // True when pieces of a and b may touch: different owners, layers that collide, collision groups that
  // agree (equal, or either 0) and a pair that is not ignored. The contact filter asks exactly this.
  bool MayCollide(const PhysicsShapeOwner& a, const PhysicsShapeOwner& b) const;
  // True when some pair of layers was set not to collide.
  bool HasLayerRules() const { return layerRules; }
  // Re-evaluates the filter of owner's existing contacts (after its layer changed), and moves its pieces in or
  // out of Box2D when its layer now pairs with some layer or with none.
  void Refilter(PhysicsShapeOwner& owner);
  // True when owner's pieces are kept for queries only (its layer pairs with nothing, they are massless).
  bool QueryOnly(const PhysicsShapeOwner& owner) const {
    return owner.massless && layerRules && layerMasks[owner.layer & 31] == 0;
  }

  // Moves the overlap events recorded so far into out (appended, in the order they happened).
  void TakeTriggerEvents(std::vector<PhysicsTriggerEvent>& out);
  // True when events wait to be taken.
  bool HasTriggerEvents() const { return !events.empty(); }

  // Owners with a piece that contains point, unique, in id order (creation order of the owners).
  void OverlapPoint(b2Vec2 point, std::vector<PhysicsShapeOwner*>& out);
  // Owners with a piece that overlaps the circle (strictly closer than radius to its centre), unique, in id
  // order. A polygon's thin contact skin does not count.
  void OverlapCircle(b2Vec2 center, float radius, std::vector<PhysicsShapeOwner*>& out);

  // Length of one fixed step, seconds (> 0).
  float StepLength() const { return stepLength; }
  // Sets the step length. Time already accumulated is dropped when it amounts to a whole new step or more,
  // so a long pause (a huge step length) followed by a short one does not run a burst of catch-up steps.
  void SetStepLength(float seconds);
  // Steps one Advance may run at most; further owed time is dropped.
  void SetMaxStepsPerAdvance(int steps) { maxStepsPerAdvance = steps < 1 ? 1 : steps; }
  // Time accumulated towards the next step, seconds.
  double Accumulated() const { return accumulator; }
  // Adds deltaSeconds of game time and runs every whole step owed (at most the cap), calling beforeStep and
  // afterStep around each one. Returns the number of steps run.
  int Advance(double deltaSeconds, const std::function<void()>& beforeStep, const std::function<void()>& afterStep);
  // Runs one Box2D step of StepLength seconds now.
  void Step();
  // Steps run since creation or ResetStepping.
  int64_t StepCount() const { return stepCount; }
  // Step length back to the default, nothing accumulated, step count 0.
  void ResetStepping();
  // Replaces the Box2D world by a new, empty one (same gravity; a new ground body), keeping the owners, the
  // ignore set, the layer matrix and the stepping. Box2D's broad phase and contact lists keep the shape of
  // everything a world ever held, and the order its contacts are solved in follows them; a new one solves
  // the same bodies the same way whatever came before. Only while the world holds nothing but the ground
  // body and no joint; false (nothing changed) otherwise.
  bool TryRenewSimulation();

 private:
  class Filter;
  class Listener;
  class Goodbye;
  friend class Filter;
  friend class Listener;
  friend class Goodbye;
  // A piece kept out of Box2D: its shape on its body, and what a fixture made of it again would need.
  struct QueryPiece {
    PhysicsShapeOwner* owner = nullptr;  // nullptr: a free place
    b2Body* body = nullptr;
    bool circle = false;
    b2CircleShape circleShape;
    b2PolygonShape polygonShape;
    float density = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    bool sensor = false;
    // True until the piece is filed in the grid (before the next query).
    bool pending = false;
    const b2Shape& Shape() const {
      return circle ? static_cast<const b2Shape&>(circleShape) : static_cast<const b2Shape&>(polygonShape);
    }
  };
  // A body carrying query-only pieces, with the pose their grid boxes were made at. The body's user data
  // holds its place in queryHosts plus one (0: none), so a body that goes finds its pieces without a search.
  struct QueryHost {
    b2Body* body = nullptr;
    b2Transform pose;
    std::vector<uint32_t> pieces;
  };
  static constexpr uint32_t NoHost = ~uint32_t{0};
  static uint32_t HostOf(b2Body& body) { return static_cast<uint32_t>(body.GetUserData().pointer) - 1; }
  static void SetHostOf(b2Body& body, uint32_t host) {
    body.GetUserData().pointer = host == NoHost ? 0 : static_cast<uintptr_t>(host) + 1;
  }
  void RecordContact(b2Contact& contact, bool begin);
  // Records the exits Box2D would report if fixture were destroyed now, in its order, and marks it dropped.
  void DropFixture(b2Fixture& fixture);
  // Destroys the bodies set aside, in the order they were dropped (their events were recorded already).
  void DestroyDroppedBodies();
  bool Dropped(b2Fixture& fixture) const { return fixture.GetUserData().pointer == reinterpret_cast<uintptr_t>(&droppedOwner); }
  void MakeBox2D(b2Vec2 gravity);
  void AddQueryPiece(PhysicsShapeOwner& owner, b2Body& body, const b2Shape& shape, float density, float friction,
                     float restitution, bool sensor);
  void RemoveQueryPiece(uint32_t place);
  void ClearQueryPieces();
  // Moves owner's pieces to the side QueryOnly says; true when they moved.
  bool Place(PhysicsShapeOwner& owner);
  // Files new pieces and brings the grid boxes of pieces whose body moved up to date.
  void RefreshQueryPoses();
  // Appends the owners of query-only pieces on enabled bodies whose grid box overlaps box and that pass test.
  template <typename Test>
  void QueryPieces(const b2AABB& box, std::vector<PhysicsShapeOwner*>& out, const Test& test);

  std::unique_ptr<b2World> world;
  std::unique_ptr<Filter> filter;
  std::unique_ptr<Listener> listener;
  std::unique_ptr<Goodbye> goodbye;
  b2Body* ground = nullptr;
  std::function<void(b2Joint*)> jointGoodbye;
  std::unordered_map<uint32_t, PhysicsShapeOwner*> owners;
  uint32_t nextOwnerId = 1;
  FlatPairMap ignoreSet;
  FlatPairMap sensorTouches;
  uint32_t layerMasks[32];
  bool layerRules = false;
  std::vector<PhysicsTriggerEvent> events;
  // The owner of dropped fixtures: none of the registered owners, so events, filters and queries pass them by.
  PhysicsShapeOwner droppedOwner;
  int bulkDrops = 0;
  std::vector<b2Body*> droppedBodies;
  std::vector<QueryPiece> queryPieces;
  std::vector<uint32_t> freeQueryPlaces;
  std::vector<QueryHost> queryHosts;
  QueryGrid queryGrid;
  // Query-only pieces not filed in the grid yet.
  size_t pendingQueryPieces = 0;
  bool queryPosesStale = false;
  float stepLength = DefaultStepLength;
  int maxStepsPerAdvance = DefaultMaxStepsPerAdvance;
  double accumulator = 0.0;
  int64_t stepCount = 0;
};

}  // namespace Kiln
