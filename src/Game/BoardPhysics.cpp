/*
 * Runs the board's Box2D world beside the engine's transforms and answers overlap queries on it.
 * Instance keeps one world for the running App and hooks Advance into its frame; Advance turns
 * frame time into fixed steps, and Step runs Box2D, copies body poses to the transforms and then
 * hands out trigger events. Body user data points to a transform and fixture user data to a
 * BoardCollider, which is how the contact filter and listener get back to the board's rules. A
 * collider is listed from creation but has fixtures only while enabled, and it must be released
 * before its body is destroyed.
 */
#include "Game/BoardPhysics.h"

#include <box2d/b2_distance.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "Engine/App.h"
#include "Engine/Component.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"

namespace Velmora {

namespace {

constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;

// The world together with the App it was built for; a hookId of 0 means no hook is registered.
struct InstanceSlot {
  std::unique_ptr<BoardPhysics> physics;
  Kiln::App* app = nullptr;
  int hookId = 0;
};

InstanceSlot& Slot() {
  static InstanceSlot slot;
  return slot;
}

// Null for the ground body, which is created without user data.
Kiln::Transform* TransformOf(b2Body* body) {
  return reinterpret_cast<Kiln::Transform*>(body->GetUserData().pointer);
}

BoardCollider* ColliderOf(b2Fixture* fixture) {
  return reinterpret_cast<BoardCollider*>(fixture->GetUserData().pointer);
}

b2Vec2 ToB2(Kiln::Vector2 v) { return {v.x, v.y}; }

}  // namespace

ColliderPiece ColliderPiece::Circle(Kiln::Vector2 center, float radius) {
  ColliderPiece p;
  p.kind = Kind::Circle;
  p.center = center;
  p.radius = radius;
  return p;
}

ColliderPiece ColliderPiece::Box(Kiln::Vector2 center, Kiln::Vector2 size, float angleDegrees) {
  ColliderPiece p;
  p.kind = Kind::Box;
  p.center = center;
  p.size = size;
  p.angleDegrees = angleDegrees;
  return p;
}

ColliderPiece ColliderPiece::Polygon(std::vector<Kiln::Vector2> points) {
  ColliderPiece p;
  p.kind = Kind::Polygon;
  p.points = std::move(points);
  return p;
}

// Contact rule: query-only colliders never touch anything; triggers only see solids; ignored pairs pass.
class BoardPhysics::Filter final : public b2ContactFilter {
 public:
  explicit Filter(BoardPhysics& owner) : owner(owner) {}
  // Box2D asks this when it forms a pair and again after a Refilter, not on each step, so a change
  // to the ignored set needs the Refilter in IgnoreCollision to reach existing contacts.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const BoardCollider* ca = ColliderOf(a);
    const BoardCollider* cb = ColliderOf(b);
    if (ca == nullptr || cb == nullptr) return false;
    using Mode = BoardCollider::Mode;
    if (ca->GetMode() == Mode::QueryOnly || cb->GetMode() == Mode::QueryOnly) return false;
    if (ca->GetMode() == Mode::Trigger && cb->GetMode() == Mode::Trigger) return false;
    if (owner.ignored.empty()) return true;
    return owner.ignored.find(PairKey(ca->Id(), cb->Id())) == owner.ignored.end();
  }

 private:
  BoardPhysics& owner;
};

// Records trigger overlaps; nothing is called while Box2D runs.
class BoardPhysics::Listener final : public b2ContactListener {
 public:
  explicit Listener(BoardPhysics& owner) : owner(owner) {}
  void BeginContact(b2Contact* contact) override { Record(contact, true); }
  void EndContact(b2Contact* contact) override { Record(contact, false); }

 private:
  void Record(b2Contact* contact, bool enter) {
    const BoardCollider* a = ColliderOf(contact->GetFixtureA());
    const BoardCollider* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr) return;
    // The filter rejects trigger pairs, so at most one of these two lines records an event. Ids
    // are stored instead of pointers because a collider may be released before delivery.
    if (a->GetMode() == BoardCollider::Mode::Trigger) owner.events.push_back({a->Id(), b->Id(), enter});
    if (b->GetMode() == BoardCollider::Mode::Trigger) owner.events.push_back({b->Id(), a->Id(), enter});
  }
  BoardPhysics& owner;
};

BoardPhysics& BoardPhysics::Instance() {
  InstanceSlot& slot = Slot();
  Kiln::App* app = Kiln::App::Current();
  if (slot.physics == nullptr || slot.app != app) {
    // A world belongs to one App: a new App (a new test, a restart) starts with a fresh world. The old App
    // destroyed its objects, and with them their bodies, before it went away.
    slot.physics = std::make_unique<BoardPhysics>();
    slot.app = app;
    slot.hookId = 0;
    if (app != nullptr) {
      // The hook looks the world up through the slot on each call instead of capturing a pointer,
      // so it does nothing once the world has been dropped.
      slot.hookId = app->AddHook(Kiln::FramePhase::Physics, 0, [] {
        InstanceSlot& s = Slot();
        if (s.physics != nullptr) s.physics->Advance(Kiln::Time::DeltaTime());
      });
    }
  }
  return *slot.physics;
}

bool BoardPhysics::HasInstance() {
  const InstanceSlot& slot = Slot();
  return slot.physics != nullptr && slot.app == Kiln::App::Current();
}

void BoardPhysics::UnloadStatic() {
  InstanceSlot& slot = Slot();
  // The hook is removed only while its App is still the current one; otherwise the stored pointer
  // is compared but not followed.
  if (slot.app != nullptr && slot.app == Kiln::App::Current() && slot.hookId != 0) slot.app->RemoveHook(slot.hookId);
  slot.physics.reset();
  slot.app = nullptr;
  slot.hookId = 0;
}

BoardPhysics::BoardPhysics()
    : world(std::make_unique<b2World>(b2Vec2{0.0f, -9.81f})),
      filter(std::make_unique<Filter>(*this)),
      listener(std::make_unique<Listener>(*this)) {
  world->SetContactFilter(filter.get());
  world->SetContactListener(listener.get());
  b2BodyDef def;
  // A static body without fixtures at the origin; it touches nothing and serves as the fixed side
  // of the pins.
  ground = world->CreateBody(&def);
}

BoardPhysics::~BoardPhysics() {
  // Colliders still alive (their owners outlive the world) must not reach into freed fixtures.
  for (BoardCollider* c : colliders) {
    c->fixtures.clear();
    c->physics = nullptr;
    c->body = nullptr;
  }
  // Members are destroyed in reverse order of declaration, so the listener goes before the world;
  // detaching it leaves the world no pointer to a dead object.
  world->SetContactListener(nullptr);
}

b2Body* BoardPhysics::CreateBody(Kiln::Transform& transform, b2BodyType type) {
  b2BodyDef def;
  def.type = type;
  // A body starts disabled, so Box2D neither moves it nor makes contacts for it until
  // SetSimulated.
  def.enabled = false;
  // The transform's address is kept for the life of the body, so the transform must outlive it.
  def.userData.pointer = reinterpret_cast<uintptr_t>(&transform);
  b2Body* body = world->CreateBody(&def);
  if (type != b2_staticBody) movingBodies.push_back(body);
  SyncBodyFromTransform(body);
  return body;
}

void BoardPhysics::DestroyBody(b2Body* body) {
  if (body == nullptr) return;
  std::erase(movingBodies, body);
  world->DestroyBody(body);
}

void BoardPhysics::SetSimulated(b2Body* body, bool simulated) {
  if (body == nullptr || body->IsEnabled() == simulated) return;
  // While a body is disabled its transform may have been moved freely; the place is copied before
  // enabling so that contacts are formed where the object now is.
  if (simulated) SyncBodyFromTransform(body);
  body->SetEnabled(simulated);
}

void BoardPhysics::SyncBodyFromTransform(b2Body* body) {
  Kiln::Transform* t = TransformOf(body);
  if (t == nullptr) return;
  Kiln::Vector3 p = t->Position();
  body->SetTransform({p.x, p.y}, t->EulerAngles().z * DegToRad);
}

void BoardPhysics::SetBodyType(b2Body* body, b2BodyType type) {
  if (body == nullptr) return;
  if (type == b2_kinematicBody) {
    // Box2D moves a kinematic body by its velocity, so leftover speed from falling would keep it
    // drifting.
    body->SetLinearVelocity({0, 0});
    body->SetAngularVelocity(0);
  }
  body->SetType(type);
  body->SetAwake(true);
}

void BoardPhysics::ResetMotion(b2Body* body) {
  if (body == nullptr) return;
  // Putting a body to sleep is Box2D's one way to clear its accumulated force and torque (and velocities).
  body->SetAwake(false);
  body->SetAwake(true);
}

std::unique_ptr<BoardCollider> BoardPhysics::CreateCollider(Kiln::Component& owner, b2Body* body, int layer,
                                                            BoardCollider::Mode mode,
                                                            std::vector<ColliderPiece> pieces, float density) {
  auto collider = std::make_unique<BoardCollider>();
  collider->physics = this;
  collider->owner = &owner;
  collider->body = body;
  // Ids only grow and new colliders go to the end, so the list stays sorted by id. FindCollider's
  // binary search and the order of query results rely on this.
  collider->id = nextId++;
  collider->layer = layer;
  collider->mode = mode;
  collider->density = density;
  collider->pieces = std::move(pieces);
  colliders.push_back(collider.get());
  return collider;
}

void BoardPhysics::ReleaseCollider(std::unique_ptr<BoardCollider>& collider) {
  if (collider == nullptr) return;
  // Fixtures go first, while the collider still exists: destroying a touching fixture makes Box2D
  // call EndContact, which reads the collider through the fixture's user data.
  collider->Clear();
  const uint32_t id = collider->id;
  std::erase(colliders, collider.get());
  std::erase_if(triggers, [id](const TriggerEntry& e) { return e.id == id; });
  // Pairs are stored as combined keys, so the ones holding this id are found by trying it against
  // each remaining collider.
  for (BoardCollider* other : colliders) ignored.erase(PairKey(id, other->id));
  collider.reset();
}

// A trigger has at most one listener, and a new one replaces the old. The pointer is not owned:
// remove it or release the trigger before the listener dies.
void BoardPhysics::SetTriggerListener(const BoardCollider& trigger, IBoardTriggerListener* newListener) {
  std::erase_if(triggers, [&](const TriggerEntry& e) { return e.id == trigger.Id(); });
  if (newListener != nullptr) triggers.push_back({trigger.Id(), newListener});
}

uint64_t BoardPhysics::PairKey(uint32_t a, uint32_t b) {
  // Ordering the ids makes the key symmetric: (7, 3) and (3, 7) both give 3 in the high half and 7
  // in the low half.
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

void BoardPhysics::IgnoreCollision(const BoardCollider& a, const BoardCollider& b, bool ignore) {
  const uint64_t key = PairKey(a.Id(), b.Id());
  const bool changed = ignore ? ignored.insert(key).second : ignored.erase(key) > 0;
  if (!changed) return;
  // Existing contacts of the pair are re-filtered at the next step.
  for (b2Fixture* f : a.fixtures) f->Refilter();
}

bool BoardPhysics::IsIgnored(const BoardCollider& a, const BoardCollider& b) const {
  return ignored.count(PairKey(a.Id(), b.Id())) > 0;
}

// The joint's anchors are worked out from the body's current pose, so place the body before
// pinning it. Box2D destroys the joint along with the body, after which the returned pointer must
// not be passed to Unpin.
b2Joint* BoardPhysics::Pin(b2Body* body, Kiln::Vector2 worldPoint) {
  b2RevoluteJointDef def;
  def.Initialize(ground, body, ToB2(worldPoint));
  return world->CreateJoint(&def);
}

void BoardPhysics::Unpin(b2Joint* pin) {
  if (pin != nullptr) world->DestroyJoint(pin);
}

void BoardPhysics::OverlapPoint(Kiln::Vector2 point, uint32_t layerMask, std::vector<BoardCollider*>& out) const {
  out.clear();
  // Walks the collider list instead of asking Box2D's world, whose queries do not see disabled
  // bodies. An unsimulated plank is therefore found at the place its body was last synced to.
  for (BoardCollider* c : colliders) {
    // With mask 2560, layer 9 shifts it to 5, whose lowest bit is set, so it passes; layer 10
    // gives 2 and is skipped.
    if (((layerMask >> c->layer) & 1u) == 0) continue;
    if (c->ContainsPoint(point)) out.push_back(c);
  }
}

void BoardPhysics::OverlapCircle(Kiln::Vector2 center, float radius, uint32_t layerMask,
                                 std::vector<BoardCollider*>& out) const {
  out.clear();
  for (BoardCollider* c : colliders) {
    if (((layerMask >> c->layer) & 1u) == 0) continue;
    if (c->OverlapsCircle(center, radius)) out.push_back(c);
  }
}

void BoardPhysics::SetStepLength(float seconds) {
  assert(seconds > 0.0f && "step length must be positive");
  // Written as a negation so that NaN is rejected too; a zero or negative step would keep Advance
  // from using up its time.
  if (!(seconds > 0.0f)) return;
  stepLength = seconds;
  accumulator = std::min(accumulator, static_cast<double>(seconds));
}

int BoardPhysics::Advance(float deltaSeconds) {
  accumulator += deltaSeconds;
  int steps = 0;
  // With a step of 0.02 s, a frame of 0.05 s runs two steps and leaves about 0.01 s for the next
  // frame.
  while (accumulator >= stepLength && steps < MaxStepsPerFrame) {
    accumulator -= stepLength;
    Step();
    ++steps;
  }
  // After a 1 s frame at 0.02 s, eight steps leave 0.84 s owed; this cuts it to 0.02 s so one slow
  // frame does not burden the following ones.
  if (steps == MaxStepsPerFrame) accumulator = std::min(accumulator, static_cast<double>(stepLength));
  return steps;
}

void BoardPhysics::Step() {
  world->Step(stepLength, 8, 3);
  physicsTime += stepLength;
  ++stepCount;
  for (b2Body* body : movingBodies) {
    // Disabled bodies are placed by their transforms, so writing back here would undo moves made
    // by their owners.
    if (!body->IsEnabled() || !body->IsAwake() || body->GetType() == b2_staticBody) continue;
    Kiln::Transform* t = TransformOf(body);
    if (t == nullptr) continue;
    const b2Vec2 p = body->GetPosition();
    // Box2D knows only x, y and one angle; the depth and the x and y rotations are carried over
    // from the transform.
    const float z = t->Position().z;
    t->SetPosition({p.x, p.y, z});
    Kiln::Vector3 e = t->EulerAngles();
    t->SetEulerAngles({e.x, e.y, body->GetAngle() / DegToRad});
  }
  // Comes after the transforms are written, so listeners see the poses of this step.
  DeliverTriggerEvents();
}

BoardCollider* BoardPhysics::FindCollider(uint32_t id) const {
  auto it = std::lower_bound(colliders.begin(), colliders.end(), id,
                             [](const BoardCollider* c, uint32_t v) { return c->Id() < v; });
  return it != colliders.end() && (*it)->Id() == id ? *it : nullptr;
}

void BoardPhysics::DeliverTriggerEvents() {
  if (events.empty()) return;
  // Events recorded while listeners run, such as those from a released plank, land in the other
  // vector and wait for the next delivery, so this loop's vector is not changed by them.
  delivering.swap(events);
  events.clear();
  for (const TriggerEvent& e : delivering) {
    // Looked up afresh for each event, as an earlier listener may have released the collider; its
    // remaining events are then dropped.
    BoardCollider* other = FindCollider(e.other);
    if (other == nullptr) continue;
    for (const TriggerEntry& entry : triggers) {
      if (entry.id != e.trigger) continue;
      // A listener may change the world (discard a plank); that is safe here, outside Box2D's step.
      if (e.enter) {
        entry.listener->OnBoardTriggerEnter(*other);
      } else {
        entry.listener->OnBoardTriggerExit(*other);
      }
      // Leaving the loop is required as well as enough: the listener may have changed the trigger
      // list being walked.
      break;
    }
  }
  delivering.clear();
}

void BoardCollider::SetEnabled(bool value) {
  if (value == enabled) {
    if (value) {
      // Enabling an enabled collider rebuilds its fixtures, which is how a new scale or offset
      // takes effect.
      Clear();
      Build();
    }
    return;
  }
  enabled = value;
  if (enabled) {
    Build();
  } else {
    Clear();
  }
}

void BoardCollider::Build() {
  if (physics == nullptr || body == nullptr) return;
  b2FixtureDef def;
  def.density = density;
  def.friction = friction;
  // Query-only pieces are sensors as well, though the filter already keeps them out of contacts.
  def.isSensor = mode != Mode::Solid;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  const float sx = scale.x, sy = scale.y;
  for (const ColliderPiece& piece : pieces) {
    b2CircleShape circle;
    b2PolygonShape polygon;
    switch (piece.kind) {
      case ColliderPiece::Kind::Circle:
        circle.m_p = {offset.x + piece.center.x * sx, offset.y + piece.center.y * sy};
        // A circle cannot become an ellipse, so only the x scale sets its radius; the absolute
        // value keeps a mirrored collider's radius positive.
        circle.m_radius = piece.radius * std::fabs(sx);
        def.shape = &circle;
        break;
      case ColliderPiece::Kind::Box:
        // SetAsBox takes half extents: a 2 x 1 box at scale 1.5 gives 1.5 and 0.75.
        polygon.SetAsBox(0.5f * std::fabs(piece.size.x * sx), 0.5f * std::fabs(piece.size.y * sy),
                         {offset.x + piece.center.x * sx, offset.y + piece.center.y * sy},
                         piece.angleDegrees * DegToRad);
        def.shape = &polygon;
        break;
      case ColliderPiece::Kind::Polygon: {
        b2Vec2 pts[b2_maxPolygonVertices];
        const int n = static_cast<int>(std::min<size_t>(piece.points.size(), b2_maxPolygonVertices));
        for (int i = 0; i < n; ++i) pts[i] = {offset.x + piece.points[i].x * sx, offset.y + piece.points[i].y * sy};
        // Fewer than three points make no polygon, so the piece is skipped and the others are
        // still built.
        if (n < 3) continue;
        polygon.Set(pts, n);
        def.shape = &polygon;
        break;
      }
    }
    // Box2D clones the shape here, so the shapes local to this loop may go out of scope.
    fixtures.push_back(body->CreateFixture(&def));
  }
}

void BoardCollider::Clear() {
  if (body != nullptr) {
    for (b2Fixture* f : fixtures) body->DestroyFixture(f);
  }
  fixtures.clear();
}

float BoardCollider::CircleRadius() const {
  for (const ColliderPiece& p : pieces) {
    if (p.kind == ColliderPiece::Kind::Circle) return p.radius * std::fabs(scale.x);
  }
  return 0.0f;
}

bool BoardCollider::ContainsPoint(Kiln::Vector2 world) const {
  if (!enabled) return false;
  for (const b2Fixture* f : fixtures) {
    if (f->TestPoint(ToB2(world))) return true;
  }
  return false;
}

bool BoardCollider::OverlapsCircle(Kiln::Vector2 center, float radius) const {
  if (!enabled) return false;
  const b2Vec2 c = ToB2(center);
  for (const b2Fixture* f : fixtures) {
    const b2Transform& xf = f->GetBody()->GetTransform();
    const b2Shape* shape = f->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
      const auto* circle = static_cast<const b2CircleShape*>(shape);
      const b2Vec2 p = b2Mul(xf, circle->m_p);
      // Strict, so touching is not overlapping: radii 0.25 and 0.5 with centres 0.75 apart do not
      // count.
      if (b2Distance(p, c) < radius + circle->m_radius) return true;
      continue;
    }
    // A centre inside the polygon counts at once, even with a radius of 0, which the strict
    // distance test below would reject.
    if (f->TestPoint(c)) return true;
    // Distance from the centre to the polygon's core outline (its skin radius left out).
    b2CircleShape point;
    point.m_radius = 0.0f;
    b2DistanceInput input;
    input.proxyA.Set(&point, 0);
    input.proxyB.Set(shape, 0);
    input.transformA = b2Transform(c, b2Rot(0.0f));
    input.transformB = xf;
    input.useRadii = false;
    b2SimplexCache cache;
    // b2Distance reads the cache as a starting guess, so the count must be zeroed for a first
    // call.
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    if (output.distance < radius) return true;
  }
  return false;
}

}  // namespace Velmora
