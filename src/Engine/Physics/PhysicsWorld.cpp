#include "Engine/Physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Kiln {
namespace {

constexpr int VelocityIterations = 8;
constexpr int PositionIterations = 3;
// Accumulated time this close to a whole step counts as a whole step (frame deltas are floats).
constexpr double StepSlackSeconds = 1e-6;

PhysicsShapeOwner* OwnerOf(b2Fixture* fixture) {
  return reinterpret_cast<PhysicsShapeOwner*>(fixture->GetUserData().pointer);
}

// The pose of a body as the query tree last saw it differs from its pose now.
bool Moved(const b2Transform& seen, const b2Transform& now) {
  return seen.p.x != now.p.x || seen.p.y != now.p.y || seen.q.s != now.q.s || seen.q.c != now.q.c;
}

b2AABB BoxOf(const b2Shape& shape, const b2Transform& pose) {
  b2AABB box;
  shape.ComputeAABB(&box, pose, 0);
  return box;
}

// Distance from a piece's core to a point; a circle piece adds its own radius to the reach, a polygon's
// skin (b2_polygonRadius) is left out so the test is exact to the authored outline.
bool CircleReaches(const b2Shape& shape, const b2Transform& pose, b2Vec2 center, float radius) {
  b2DistanceInput input;
  input.proxyA.Set(&shape, 0);
  b2CircleShape point;
  point.m_radius = 0.0f;
  input.proxyB.Set(&point, 0);
  input.transformA = pose;
  input.transformB.Set(center, 0.0f);
  input.useRadii = false;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput output;
  b2Distance(&output, &cache, &input);
  float reach = radius + (shape.GetType() == b2Shape::e_circle ? shape.m_radius : 0.0f);
  return output.distance < reach;
}

// Takes the density off every fixture of body (a body on its way out: its mass no longer matters).
void ZeroDensities(b2Body& body) {
  for (b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext()) f->SetDensity(0.0f);
}

void SortUniqueById(std::vector<PhysicsShapeOwner*>& out, size_t from) {
  auto begin = out.begin() + static_cast<std::ptrdiff_t>(from);
  std::sort(begin, out.end(), [](const PhysicsShapeOwner* a, const PhysicsShapeOwner* b) { return a->id < b->id; });
  out.erase(std::unique(begin, out.end()), out.end());
}

}  // namespace

// Decides whether two pieces may touch: the layer matrix, the collision groups, then the ignore set. Box2D asks only when a new
// pair of bounding boxes starts to overlap or a contact was flagged for re-filtering, not every step.
class PhysicsWorld::Filter final : public b2ContactFilter {
 public:
  explicit Filter(PhysicsWorld& owner) : physics(owner) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const PhysicsShapeOwner* oa = OwnerOf(a);
    const PhysicsShapeOwner* ob = OwnerOf(b);
    if (oa == &physics.droppedOwner || ob == &physics.droppedOwner) return false;
    if (oa == nullptr || ob == nullptr) return true;
    return physics.MayCollide(*oa, *ob);
  }

 private:
  PhysicsWorld& physics;
};

// Records sensor overlaps only; Box2D calls this inside its step, where the world must not change.
class PhysicsWorld::Listener final : public b2ContactListener {
 public:
  explicit Listener(PhysicsWorld& owner) : physics(owner) {}
  void BeginContact(b2Contact* contact) override { physics.RecordContact(*contact, true); }
  void EndContact(b2Contact* contact) override { physics.RecordContact(*contact, false); }

 private:
  PhysicsWorld& physics;
};

// Keeps owners' fixture lists and joint holders right when Box2D destroys things implicitly.
class PhysicsWorld::Goodbye final : public b2DestructionListener {
 public:
  explicit Goodbye(PhysicsWorld& owner) : physics(owner) {}
  void SayGoodbye(b2Joint* joint) override {
    if (physics.jointGoodbye) physics.jointGoodbye(joint);
  }
  void SayGoodbye(b2Fixture* fixture) override {
    if (PhysicsShapeOwner* owner = OwnerOf(fixture)) std::erase(owner->fixtures, fixture);
  }

 private:
  PhysicsWorld& physics;
};

PhysicsWorld::PhysicsWorld(b2Vec2 gravity)
    : filter(std::make_unique<Filter>(*this)),
      listener(std::make_unique<Listener>(*this)),
      goodbye(std::make_unique<Goodbye>(*this)) {
  MakeBox2D(gravity);
  std::fill(std::begin(layerMasks), std::end(layerMasks), 0xffffffffu);
}

void PhysicsWorld::MakeBox2D(b2Vec2 gravity) {
  world = std::make_unique<b2World>(gravity);
  world->SetContactFilter(filter.get());
  world->SetContactListener(listener.get());
  world->SetDestructionListener(goodbye.get());
  b2BodyDef def;
  ground = world->CreateBody(&def);
}

bool PhysicsWorld::TryRenewSimulation() {
  const size_t live = static_cast<size_t>(world->GetBodyCount()) - droppedBodies.size();
  if (world->IsLocked() || live != 1 || world->GetJointCount() != 0) return false;
  world->SetDestructionListener(nullptr);
  world->SetContactListener(nullptr);
  // Whatever still sits on the old ground goes with it, and so do the dropped bodies.
  ClearQueryPieces();
  droppedBodies.clear();
  MakeBox2D(world->GetGravity());
  // No fixture is left, so nothing touches a sensor any more.
  sensorTouches.Clear();
  return true;
}

PhysicsWorld::~PhysicsWorld() {
  // Owners outlive nothing here; clear their fixture lists so no caller keeps dangling fixtures.
  for (auto& [id, owner] : owners) {
    owner->fixtures.clear();
    owner->queryPieces.clear();
  }
  world->SetDestructionListener(nullptr);
  world->SetContactListener(nullptr);
}

void PhysicsWorld::RegisterOwner(PhysicsShapeOwner& owner) {
  assert(owner.id == 0 && "a shape owner is registered once");
  owner.id = nextOwnerId++;
  owners[owner.id] = &owner;
}

void PhysicsWorld::UnregisterOwner(PhysicsShapeOwner& owner) {
  if (owner.id == 0) return;
  RemovePieces(owner);
  for (uint32_t partner : owner.ignored) {
    ignoreSet.Erase(FlatPairMap::Key(owner.id, partner));
    if (PhysicsShapeOwner* other = FindOwner(partner)) std::erase(other->ignored, owner.id);
  }
  owner.ignored.clear();
  owners.erase(owner.id);
  owner.id = 0;
}

PhysicsShapeOwner* PhysicsWorld::FindOwner(uint32_t id) const {
  auto it = owners.find(id);
  return it == owners.end() ? nullptr : it->second;
}

b2Fixture* PhysicsWorld::AddPiece(PhysicsShapeOwner& owner, b2Body& body, const b2Shape& shape, float density,
                                  float friction, float restitution, bool sensor) {
  assert(owner.id != 0 && "register the shape owner before adding pieces");
  assert(!world->IsLocked() && "pieces cannot be added inside a physics step");
  const bool convex = shape.GetType() == b2Shape::e_circle || shape.GetType() == b2Shape::e_polygon;
  if (convex && QueryOnly(owner) && owner.fixtures.empty()) {
    AddQueryPiece(owner, body, shape, density, friction, restitution, sensor);
    return nullptr;
  }
  b2FixtureDef def;
  def.shape = &shape;
  // Box2D recomputes a dynamic body's mass from every fixture each time one with density comes; the caller
  // refreshes it once after adding all its pieces, so the density is set after the fixture is made.
  const bool deferMass = density > 0.0f && body.GetType() == b2_dynamicBody;
  def.density = deferMass ? 0.0f : density;
  def.friction = friction;
  def.restitution = restitution;
  def.isSensor = sensor;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&owner);
  b2Fixture* fixture = body.CreateFixture(&def);
  if (deferMass) fixture->SetDensity(density);
  owner.fixtures.push_back(fixture);
  return fixture;
}

void PhysicsWorld::RemovePieces(PhysicsShapeOwner& owner, bool bodyLeaves) {
  assert(!world->IsLocked() && "pieces cannot be removed inside a physics step");
  // Nothing in here reads the owner's lists (events are only recorded), so they are emptied after the loops
  // and keep their room: a pooled collider comes back with as many pieces.
  std::vector<b2Fixture*>& fixtures = owner.fixtures;
  if (bodyLeaves && bulkDrops > 0) {
    for (b2Fixture* f : fixtures) DropFixture(*f);
  } else {
    // Box2D recomputes the body's mass as each fixture goes; a body about to go needs none, and fixtures
    // without density cost that computation nothing.
    if (bodyLeaves && !fixtures.empty()) ZeroDensities(*fixtures.front()->GetBody());
    for (b2Fixture* f : fixtures) f->GetBody()->DestroyFixture(f);
  }
  fixtures.clear();
  for (uint32_t place : owner.queryPieces) RemoveQueryPiece(place);
  owner.queryPieces.clear();
}

bool PhysicsWorld::PieceContains(const PhysicsShapeOwner& owner, b2Vec2 point) const {
  for (b2Fixture* f : owner.fixtures) {
    if (f->TestPoint(point)) return true;
  }
  for (uint32_t place : owner.queryPieces) {
    const QueryPiece& piece = queryPieces[place];
    if (piece.Shape().TestPoint(piece.body->GetTransform(), point)) return true;
  }
  return false;
}

void PhysicsWorld::DestroyBody(b2Body* body) {
  if (body == nullptr) return;
  assert(!world->IsLocked() && "bodies cannot be destroyed inside a physics step");
  if (const uint32_t host = HostOf(*body); host != NoHost) {
    std::vector<uint32_t> places = queryHosts[host].pieces;
    for (uint32_t place : places) {
      std::erase(queryPieces[place].owner->queryPieces, place);
      RemoveQueryPiece(place);
    }
  }
  if (bulkDrops == 0) {
    world->DestroyBody(body);
    return;
  }
  // What b2World::DestroyBody does, in its order, short of taking anything out of the broad phase: the
  // joints go (their owners told), then the contacts end, then the fixtures leave their owners.
  while (b2JointEdge* edge = body->GetJointList()) {
    b2Joint* joint = edge->joint;
    goodbye->SayGoodbye(joint);
    world->DestroyJoint(joint);
  }
  for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next) {
    b2Contact& contact = *edge->contact;
    if (Dropped(*contact.GetFixtureA()) || Dropped(*contact.GetFixtureB())) continue;
    if (contact.IsTouching()) RecordContact(contact, false);
  }
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if (Dropped(*f)) continue;
    goodbye->SayGoodbye(f);
    f->GetUserData().pointer = reinterpret_cast<uintptr_t>(&droppedOwner);
  }
  droppedBodies.push_back(body);
}

void PhysicsWorld::DropFixture(b2Fixture& fixture) {
  // b2Body::DestroyFixture ends the fixture's contacts in the order of its body's contact list; a contact
  // with a fixture dropped before is gone already.
  for (b2ContactEdge* edge = fixture.GetBody()->GetContactList(); edge != nullptr; edge = edge->next) {
    b2Contact& contact = *edge->contact;
    b2Fixture* a = contact.GetFixtureA();
    b2Fixture* b = contact.GetFixtureB();
    if (a != &fixture && b != &fixture) continue;
    if (Dropped(*a) || Dropped(*b)) continue;
    if (contact.IsTouching()) RecordContact(contact, false);
  }
  fixture.GetUserData().pointer = reinterpret_cast<uintptr_t>(&droppedOwner);
}

void PhysicsWorld::EndBulkDrop() {
  assert(bulkDrops > 0 && "EndBulkDrop without BeginBulkDrop");
  if (bulkDrops == 0 || --bulkDrops > 0) return;
  DestroyDroppedBodies();
}

void PhysicsWorld::DestroyDroppedBodies() {
  if (droppedBodies.empty()) return;
  assert(!world->IsLocked() && "bodies cannot be destroyed inside a physics step");
  std::vector<b2Body*> bodies;
  bodies.swap(droppedBodies);
  // Every event was recorded when they were dropped: the listener and the goodbyes pass dropped fixtures by.
  for (b2Body* body : bodies) world->DestroyBody(body);
}

void PhysicsWorld::AddQueryPiece(PhysicsShapeOwner& owner, b2Body& body, const b2Shape& shape, float density,
                                 float friction, float restitution, bool sensor) {
  uint32_t place;
  if (freeQueryPlaces.empty()) {
    place = static_cast<uint32_t>(queryPieces.size());
    queryPieces.emplace_back();
  } else {
    place = freeQueryPlaces.back();
    freeQueryPlaces.pop_back();
  }
  QueryPiece& piece = queryPieces[place];
  piece.owner = &owner;
  piece.body = &body;
  piece.circle = shape.GetType() == b2Shape::e_circle;
  if (piece.circle) {
    piece.circleShape = static_cast<const b2CircleShape&>(shape);
  } else {
    piece.polygonShape = static_cast<const b2PolygonShape&>(shape);
  }
  piece.density = density;
  piece.friction = friction;
  piece.restitution = restitution;
  piece.sensor = sensor;
  if (HostOf(body) == NoHost) {
    SetHostOf(body, static_cast<uint32_t>(queryHosts.size()));
    queryHosts.push_back({&body, body.GetTransform(), {}});
  }
  QueryHost& host = queryHosts[HostOf(body)];
  host.pieces.push_back(place);
  // Filed before the next query, where its body is then: a stage's plank holes come while their planks'
  // bodies still wait where the last stage left them, and would otherwise be filed there and moved.
  piece.pending = true;
  ++pendingQueryPieces;
  queryPosesStale = true;
  owner.queryPieces.push_back(place);
}

void PhysicsWorld::RemoveQueryPiece(uint32_t place) {
  QueryPiece& piece = queryPieces[place];
  if (piece.pending) {
    piece.pending = false;
    --pendingQueryPieces;
  } else {
    queryGrid.Remove(place);
  }
  const uint32_t index = HostOf(*piece.body);
  QueryHost& host = queryHosts[index];
  std::erase(host.pieces, place);
  if (host.pieces.empty()) {
    SetHostOf(*piece.body, NoHost);
    if (index + 1 != queryHosts.size()) {
      queryHosts[index] = std::move(queryHosts.back());
      SetHostOf(*queryHosts[index].body, index);
    }
    queryHosts.pop_back();
  }
  piece.owner = nullptr;
  piece.body = nullptr;
  freeQueryPlaces.push_back(place);
}

void PhysicsWorld::ClearQueryPieces() {
  for (QueryPiece& piece : queryPieces) {
    if (piece.owner != nullptr) piece.owner->queryPieces.clear();
  }
  queryGrid.Clear();
  queryPieces.clear();
  freeQueryPlaces.clear();
  for (QueryHost& host : queryHosts) SetHostOf(*host.body, NoHost);
  queryHosts.clear();
  pendingQueryPieces = 0;
  queryPosesStale = false;
}

bool PhysicsWorld::Place(PhysicsShapeOwner& owner) {
  const bool queryOnly = QueryOnly(owner);
  if (queryOnly && !owner.fixtures.empty()) {
    for (b2Fixture* f : owner.fixtures) {
      const b2Shape::Type type = f->GetShape()->GetType();
      if (type != b2Shape::e_circle && type != b2Shape::e_polygon) return false;
    }
    // The fixtures' contacts end here (exit events are recorded), as the filter would end them at the next step.
    // Box2D recomputes a body's mass from its fixtures' densities when one goes, which would undo a mass set
    // on the body; these pieces weigh nothing, so the body keeps the mass it has.
    std::vector<b2Fixture*> fixtures;
    fixtures.swap(owner.fixtures);
    for (b2Fixture* f : fixtures) {
      b2Body* body = f->GetBody();
      b2MassData mass;
      body->GetMassData(&mass);
      AddQueryPiece(owner, *body, *f->GetShape(), f->GetDensity(), f->GetFriction(), f->GetRestitution(), f->IsSensor());
      body->DestroyFixture(f);
      if (body->GetType() == b2_dynamicBody) body->SetMassData(&mass);
    }
    return true;
  }
  if (!queryOnly && !owner.queryPieces.empty()) {
    std::vector<uint32_t> places;
    places.swap(owner.queryPieces);
    for (uint32_t place : places) {
      const QueryPiece& piece = queryPieces[place];
      b2FixtureDef def;
      def.shape = &piece.Shape();
      def.density = piece.density;
      def.friction = piece.friction;
      def.restitution = piece.restitution;
      def.isSensor = piece.sensor;
      def.userData.pointer = reinterpret_cast<uintptr_t>(&owner);
      owner.fixtures.push_back(piece.body->CreateFixture(&def));
      RemoveQueryPiece(place);
    }
    return true;
  }
  return false;
}

void PhysicsWorld::RefreshQueryPoses() {
  if (!queryPosesStale) return;
  queryPosesStale = false;
  const bool filing = pendingQueryPieces > 0;
  for (QueryHost& host : queryHosts) {
    const b2Transform& now = host.body->GetTransform();
    const bool moved = Moved(host.pose, now);
    if (!moved && !filing) continue;
    host.pose = now;
    for (uint32_t place : host.pieces) {
      QueryPiece& piece = queryPieces[place];
      if (piece.pending) {
        piece.pending = false;
        queryGrid.Insert(place, BoxOf(piece.Shape(), now));
      } else if (moved) {
        queryGrid.Move(place, BoxOf(piece.Shape(), now));
      }
    }
  }
  pendingQueryPieces = 0;
}

template <typename Test>
void PhysicsWorld::QueryPieces(const b2AABB& box, std::vector<PhysicsShapeOwner*>& out, const Test& test) {
  if (queryHosts.empty()) return;
  RefreshQueryPoses();
  queryGrid.Query(box, [this, &out, &test](uint32_t place) {
    const QueryPiece& piece = queryPieces[place];
    // A disabled body is out of Box2D's broad phase, and so out of every query.
    if (piece.body->IsEnabled() && test(piece.Shape(), piece.body->GetTransform())) out.push_back(piece.owner);
  });
}

void PhysicsWorld::SetIgnore(PhysicsShapeOwner& a, PhysicsShapeOwner& b, bool ignore) {
  if (a.id == 0 || b.id == 0 || a.id == b.id) return;
  uint64_t key = FlatPairMap::Key(a.id, b.id);
  if (ignore) {
    if (ignoreSet.Contains(key)) return;
    ignoreSet.At(key) = 1;
    a.ignored.push_back(b.id);
    b.ignored.push_back(a.id);
  } else {
    if (!ignoreSet.Erase(key)) return;
    std::erase(a.ignored, b.id);
    std::erase(b.ignored, a.id);
  }
  // Existing contacts are flagged for the filter; for un-ignoring, touching the proxies makes the broad
  // phase report the pair again so a contact is created.
  for (b2Fixture* f : a.fixtures) f->Refilter();
  for (b2Fixture* f : b.fixtures) f->Refilter();
}

bool PhysicsWorld::MayCollide(const PhysicsShapeOwner& a, const PhysicsShapeOwner& b) const {
  if (&a == &b) return false;
  if (layerRules && !LayersCollide(a.layer, b.layer)) return false;
  if (a.collisionGroup != b.collisionGroup && a.collisionGroup != 0 && b.collisionGroup != 0) return false;
  return ignoreSet.Empty() || !ignoreSet.Contains(FlatPairMap::Key(a.id, b.id));
}

bool PhysicsWorld::IsIgnored(const PhysicsShapeOwner& a, const PhysicsShapeOwner& b) const {
  if (a.id == 0 || b.id == 0) return false;
  return ignoreSet.Contains(FlatPairMap::Key(a.id, b.id));
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  a &= 31;
  b &= 31;
  if (LayersCollide(a, b) == collide) return;
  if (collide) {
    layerMasks[a] |= 1u << b;
    layerMasks[b] |= 1u << a;
  } else {
    layerMasks[a] &= ~(1u << b);
    layerMasks[b] &= ~(1u << a);
  }
  layerRules = std::any_of(std::begin(layerMasks), std::end(layerMasks), [](uint32_t m) { return m != 0xffffffffu; });
  // In id order: pieces that come back into Box2D are made in the same order in every run.
  std::vector<PhysicsShapeOwner*> touched;
  for (auto& [id, owner] : owners) {
    if (owner->layer == a || owner->layer == b) touched.push_back(owner);
  }
  std::sort(touched.begin(), touched.end(), [](const PhysicsShapeOwner* x, const PhysicsShapeOwner* y) { return x->id < y->id; });
  for (PhysicsShapeOwner* owner : touched) Refilter(*owner);
}

void PhysicsWorld::Refilter(PhysicsShapeOwner& owner) {
  assert(!world->IsLocked() && "filters cannot change inside a physics step");
  if (Place(owner)) return;
  for (b2Fixture* f : owner.fixtures) f->Refilter();
}

void PhysicsWorld::RecordContact(b2Contact& contact, bool begin) {
  b2Fixture* fa = contact.GetFixtureA();
  b2Fixture* fb = contact.GetFixtureB();
  if (!fa->IsSensor() && !fb->IsSensor()) return;
  PhysicsShapeOwner* oa = OwnerOf(fa);
  PhysicsShapeOwner* ob = OwnerOf(fb);
  if (oa == nullptr || ob == nullptr || oa == ob || oa == &droppedOwner || ob == &droppedOwner) return;
  uint64_t key = FlatPairMap::Key(oa->id, ob->id);
  // Several pieces of one collider may touch the same sensor: the pair enters with the first and exits
  // with the last.
  if (begin) {
    int32_t& touching = sensorTouches.At(key);
    if (touching++ == 0) events.push_back({oa->id, ob->id, oa->user, ob->user, true});
  } else {
    int32_t* touching = sensorTouches.Find(key);
    if (touching == nullptr) return;
    if (--*touching > 0) return;
    sensorTouches.Erase(key);
    events.push_back({oa->id, ob->id, oa->user, ob->user, false});
  }
}

void PhysicsWorld::TakeTriggerEvents(std::vector<PhysicsTriggerEvent>& out) {
  out.insert(out.end(), events.begin(), events.end());
  events.clear();
}

void PhysicsWorld::OverlapPoint(b2Vec2 point, std::vector<PhysicsShapeOwner*>& out) {
  size_t from = out.size();
  struct Query final : b2QueryCallback {
    b2Vec2 p;
    const PhysicsShapeOwner* dropped;
    std::vector<PhysicsShapeOwner*>* found;
    bool ReportFixture(b2Fixture* fixture) override {
      PhysicsShapeOwner* o = OwnerOf(fixture);
      if (o != nullptr && o != dropped && fixture->TestPoint(p)) found->push_back(o);
      return true;
    }
  } query;
  query.p = point;
  query.dropped = &droppedOwner;
  query.found = &out;
  b2AABB box;
  box.lowerBound = point - b2Vec2(b2_epsilon, b2_epsilon);
  box.upperBound = point + b2Vec2(b2_epsilon, b2_epsilon);
  world->QueryAABB(&query, box);
  QueryPieces(box, out, [point](const b2Shape& shape, const b2Transform& pose) { return shape.TestPoint(pose, point); });
  SortUniqueById(out, from);
}

void PhysicsWorld::OverlapCircle(b2Vec2 center, float radius, std::vector<PhysicsShapeOwner*>& out) {
  size_t from = out.size();
  if (!(radius > 0.0f)) return;
  struct Query final : b2QueryCallback {
    b2Vec2 c;
    float r;
    const PhysicsShapeOwner* dropped;
    std::vector<PhysicsShapeOwner*>* found;
    bool ReportFixture(b2Fixture* fixture) override {
      PhysicsShapeOwner* o = OwnerOf(fixture);
      if (o != nullptr && o != dropped && CircleReaches(*fixture->GetShape(), fixture->GetBody()->GetTransform(), c, r)) found->push_back(o);
      return true;
    }
  } query;
  query.c = center;
  query.r = radius;
  query.dropped = &droppedOwner;
  query.found = &out;
  b2AABB box;
  box.lowerBound = center - b2Vec2(radius, radius);
  box.upperBound = center + b2Vec2(radius, radius);
  world->QueryAABB(&query, box);
  QueryPieces(box, out, [center, radius](const b2Shape& shape, const b2Transform& pose) {
    return CircleReaches(shape, pose, center, radius);
  });
  SortUniqueById(out, from);
}

void PhysicsWorld::SetStepLength(float seconds) {
  assert(seconds > 0.0f && "the physics step length must be positive");
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
  stepLength = seconds;
  // Owed time of a whole new step or more is dropped: a pause made with a very long step ends without a
  // burst of catch-up steps.
  if (accumulator + StepSlackSeconds >= seconds) accumulator = 0.0;
}

int PhysicsWorld::Advance(double deltaSeconds, const std::function<void()>& beforeStep,
                          const std::function<void()>& afterStep) {
  if (deltaSeconds > 0.0) accumulator += deltaSeconds;
  int steps = 0;
  while (accumulator + StepSlackSeconds >= stepLength && steps < maxStepsPerAdvance) {
    accumulator -= stepLength;
    if (beforeStep) beforeStep();
    Step();
    if (afterStep) afterStep();
    ++steps;
  }
  // Time owed beyond the cap is dropped: the simulation slows down instead of falling further behind.
  if (accumulator + StepSlackSeconds >= stepLength) accumulator = std::fmod(accumulator, static_cast<double>(stepLength));
  if (accumulator < 0.0) accumulator = 0.0;
  return steps;
}

void PhysicsWorld::Step() {
  // A drop left open by mistake must not leave its bodies in the simulation.
  DestroyDroppedBodies();
  world->Step(stepLength, VelocityIterations, PositionIterations);
  ++stepCount;
  queryPosesStale = true;
}

void PhysicsWorld::ResetStepping() {
  stepLength = DefaultStepLength;
  maxStepsPerAdvance = DefaultMaxStepsPerAdvance;
  accumulator = 0.0;
  stepCount = 0;
}

}  // namespace Kiln
