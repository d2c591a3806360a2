// Physics through the engine: bodies, colliders and joints on GameObjects, stepped by the headless App.
// Frames last exactly one physics step (0.02 s) unless a test says otherwise, so "after N frames" is
// "after N fixed steps".

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Engine/Physics/HingeJoint2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/PolygonCollider2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Time.h"
#include "Support/TestApp.h"

namespace Kiln {
namespace {

AppOptions OneStepPerFrame() {
  AppOptions options;
  options.fixedDeltaSeconds = 1.0f / 50.0f;
  return options;
}

class PhysicsTest : public ::testing::Test {
 protected:
  // Each test gets a new environment, built here because the frame length has to be passed to its
  // constructor. Bodies, ignored pairs and the scene belong to the test that made them.
  void SetUp() override { env = std::make_unique<Testing::TestAppEnvironment>(OneStepPerFrame()); }
  void TearDown() override { env.reset(); }
  void StepFrames(int n) { env->StepFrames(n); }

  // A plank: a dynamic body with one box collider.
  static Rigidbody2D* Plank(const std::string& name, Vector3 position, Vector2 size = {2.0f, 0.2f}) {
    GameObject* object = GameObject::Create(name);
    object->GetTransform().SetPosition(position);
    // The body is what callers get back; they reach the collider through GetComponent and the
    // object through GetGameObject.
    auto* body = object->AddComponent<Rigidbody2D>();
    object->AddComponent<BoxCollider2D>()->SetSize(size);
    return body;
  }
  // A static box (a floor, a board).
  static BoxCollider2D* StaticBox(const std::string& name, Vector3 position, Vector2 size) {
    GameObject* object = GameObject::Create(name);
    object->GetTransform().SetPosition(position);
    // No Rigidbody2D is added, and that is what makes the box static: nothing moves it, so it can
    // serve as floor or zone.
    auto* box = object->AddComponent<BoxCollider2D>();
    box->SetSize(size);
    return box;
  }

  std::unique_ptr<Testing::TestAppEnvironment> env;
};

// Records the trigger callbacks its object receives, as "enter:<other object>" / "exit:<other object>".
class TriggerRecorder final : public Component {
 public:
  // Keeps a plain pointer and owns nothing, so the vector has to outlive the last callback that
  // can arrive.
  explicit TriggerRecorder(std::vector<std::string>* sink) : log(sink) {}
  // The receiver's name comes first, so a contact between zone and plank gives two different
  // entries, "zone enter:plank" and "plank enter:zone", and the log shows who was told.
  void OnTriggerEnter2D(Collider2D& other) override { log->push_back(GetGameObject().Name() + " enter:" + other.GetGameObject().Name()); }
  void OnTriggerExit2D(Collider2D& other) override { log->push_back(GetGameObject().Name() + " exit:" + other.GetGameObject().Name()); }

 private:
  std::vector<std::string>* log;
};

TEST_F(PhysicsTest, PlankPinnedAtAScrewHoleTurnsAboutThePinAndFallsWhenTheJointIsOff) {
  // The game's arrangement: the hole has its own kinematic body, the joint on it holds the plank.
  Rigidbody2D* plank = Plank("plank", {0.0f, 0.0f, -0.01f});
  GameObject* hole = GameObject::Create("hole");
  // The plank is 2 wide and centred on the origin, so its left end is at -1 and the pin sits 0.1
  // inside it, at -0.9 in the plank's own coordinates too.
  hole->GetTransform().SetPosition({-0.9f, 0.0f, -0.015f});
  // A kinematic body ignores gravity, so the pin stays where it is while the plank hangs from it.
  hole->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
  auto* joint = hole->AddComponent<HingeJoint2D>();
  joint->SetConnectedBody(plank);
  ASSERT_TRUE(joint->IsHolding());

  // Swinging the whole time, the plank keeps its pinned end on the pin and its centre 0.9 from it.
  Transform& t = plank->GetTransform();
  float lowest = 0.0f;
  for (int sample = 0; sample < 8; ++sample) {
    // 25 frames of 0.02 s are half a second, so the eight samples cover four seconds of swinging.
    StepFrames(25);
    SCOPED_TRACE(sample);
    // Takes the plank's local pin point through its current position and rotation; if the joint
    // holds, the result stays at the hole wherever the plank has turned.
    Vector3 pinnedEnd = t.TransformPoint({-0.9f, 0.0f, 0.0f});
    EXPECT_NEAR(pinnedEnd.x, -0.9f, 0.01f);
    EXPECT_NEAR(pinnedEnd.y, 0.0f, 0.01f);
    EXPECT_NEAR(Vector2::Distance(t.Position().XY(), {-0.9f, 0.0f}), 0.9f, 0.01f);
    // The plank swings back up, so its height at the last sample proves little. The lowest sample
    // does: hanging straight down would be -0.9, and below -0.6 is enough.
    lowest = std::min(lowest, t.Position().y);
  }
  EXPECT_LT(lowest, -0.6f) << "it swung down about the pin";
  EXPECT_FLOAT_EQ(t.Position().z, -0.01f) << "depth is not a physics axis";

  joint->SetEnabled(false);
  EXPECT_FALSE(joint->IsHolding());
  float before = t.Position().y;
  StepFrames(25);
  EXPECT_LT(t.Position().y, before - 0.5f);
}

TEST_F(PhysicsTest, IgnoredPairsPassThroughEachOtherAndUndoRestoresContact) {
  BoxCollider2D* floor = StaticBox("floor", {0.0f, 0.0f}, {10.0f, 0.5f});
  Rigidbody2D* ignored = Plank("ignored", {-2.0f, 1.0f});
  Rigidbody2D* undone = Plank("undone", {2.0f, 1.0f});
  // Ignoring works on colliders that are not enabled yet and stays through disabling.
  BoxCollider2D* undoneBox = undone->GetComponent<BoxCollider2D>();
  // Disabled before the pair is ignored and enabled again afterwards, so the ignore entry has to
  // survive a time in which this collider takes no part in the simulation.
  undoneBox->SetEnabled(false);
  Physics2D::IgnoreCollision(*ignored->GetComponent<BoxCollider2D>(), *floor);
  Physics2D::IgnoreCollision(*undoneBox, *floor);
  undoneBox->SetEnabled(true);
  // Asked with the two colliders in the opposite order from the call that set it: the pair is
  // unordered.
  EXPECT_TRUE(Physics2D::GetIgnoreCollision(*floor, *undoneBox));

  StepFrames(10);  // both fall about 0.1: still above the floor's top at 0.25
  // Passing false takes the ignoring back. It has to happen before the plank reaches the floor, or
  // there would be no clean landing to check.
  Physics2D::IgnoreCollision(*undoneBox, *floor, false);
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(*floor, *undoneBox));
  StepFrames(90);

  EXPECT_LT(ignored->GetTransform().Position().y, -3.0f) << "fell through the floor";
  // The floor is 0.5 high and centred on 0, so its top is at 0.25. Half the plank's 0.2 thickness
  // on top of that puts its centre at 0.35.
  EXPECT_NEAR(undone->GetTransform().Position().y, 0.35f, 0.02f) << "rests on the floor's top";
}

// A layer changed at run time is filtered by its new layer at the next step, whenever it happens.
TEST_F(PhysicsTest, ALayerChangedAtRunTimeCollidesByTheNewLayer) {
  constexpr int Passing = 5, Solid = 6;
  StaticBox("floor", {0.0f, 0.0f}, {10.0f, 0.5f});
  Rigidbody2D* caught = Plank("caught", {-2.0f, 1.0f});
  Rigidbody2D* dropped = Plank("dropped", {2.0f, 1.0f});
  caught->GetGameObject().SetLayer(Passing);
  dropped->GetGameObject().SetLayer(Solid);
  Physics2D::IgnoreLayerCollision(0, Passing);  // once the physics layer took this App's defaults
  StepFrames(10);  // both fall about 0.1: still above the floor's top at 0.25
  caught->GetGameObject().SetLayer(Solid);
  StepFrames(90);
  EXPECT_NEAR(caught->GetTransform().Position().y, 0.35f, 0.02f) << "rests on the floor's top";
  EXPECT_NEAR(dropped->GetTransform().Position().y, 0.35f, 0.02f);

  dropped->GetGameObject().SetLayer(Passing);
  dropped->WakeUp();
  StepFrames(60);
  EXPECT_LT(dropped->GetTransform().Position().y, -3.0f) << "fell through the floor after resting on it";
  EXPECT_NEAR(caught->GetTransform().Position().y, 0.35f, 0.02f);
}

// Collision groups: two different non-zero groups never touch, a group meets its own and group 0 meets all;
// changing a group at run time pairs the bodies again.
TEST_F(PhysicsTest, CollisionGroupsKeepDifferentGroupsApartAndRegroupingRestoresContact) {
  BoxCollider2D* floor = StaticBox("floor", {0.0f, 0.0f}, {20.0f, 0.5f});
  floor->SetCollisionGroup(1);
  struct Case {
    const char* name;
    int group;
    int groupAfterTenFrames;
    bool rests;
  };
  // The floor is in group 1. Planks in group 1 or 0 at the time they arrive rest on it, and those
  // in 2 or 3 fall through. The last two cases change sides in mid-air, so the group at landing
  // decides, not the one at the start.
  const Case cases[] = {{"same group", 1, 1, true},
                        {"no group", 0, 0, true},
                        {"other group", 2, 2, false},
                        {"regrouped into the floor's", 2, 1, true},
                        {"regrouped away from the floor", 1, 3, false}};
  std::vector<Rigidbody2D*> bodies;
  float x = -8.0f;
  for (const Case& c : cases) {
    bodies.push_back(Plank(c.name, {x, 1.0f}));
    bodies.back()->GetComponent<BoxCollider2D>()->SetCollisionGroup(c.group);
    // The planks are 2 wide and 4 apart, from -8 to 8, so they never touch each other and all lie
    // over the floor, which reaches from -10 to 10.
    x += 4.0f;
  }
  StepFrames(10);  // about 0.1 down: not yet at the floor's top
  for (size_t i = 0; i < bodies.size(); ++i) {
    bodies[i]->GetComponent<BoxCollider2D>()->SetCollisionGroup(cases[i].groupAfterTenFrames);
  }
  StepFrames(90);
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto& box = *bodies[i]->GetComponent<BoxCollider2D>();
    // Checks the rule as the query reports it; the positions below check that the simulation
    // followed the same rule.
    EXPECT_EQ(Physics2D::CanCollide(box, *floor), cases[i].rests);
    if (cases[i].rests) {
      EXPECT_NEAR(bodies[i]->GetTransform().Position().y, 0.35f, 0.02f);
    } else {
      EXPECT_LT(bodies[i]->GetTransform().Position().y, -3.0f);
    }
  }
}

TEST_F(PhysicsTest, TriggerEnterAndExitReachBothObjectsOncePerPassAfterTheStep) {
  std::vector<std::string> log;
  // Spans y from -3.5 to -2.5. As a trigger it reports the plank but does not stop it, so one fall
  // produces both the enter and the exit.
  BoxCollider2D* zone = StaticBox("zone", {0.0f, -3.0f}, {10.0f, 1.0f});
  zone->SetIsTrigger(true);
  zone->GetGameObject().AddComponent<TriggerRecorder>(&log);
  // A concave plank of two pieces: one pass gives one enter and one exit, not one per piece.
  GameObject* plank = GameObject::Create("plank");
  plank->AddComponent<Rigidbody2D>();
  auto* shape = plank->AddComponent<PolygonCollider2D>();
  std::string error;
  // An L made of two arms 0.2 thick. It is concave, so it cannot stay one convex piece, and both
  // pieces pass through the zone.
  ASSERT_TRUE(shape->SetPath({{0, 0}, {1, 0}, {1, 0.2f}, {0.2f, 0.2f}, {0.2f, 1}, {0, 1}}, error)) << error;
  EXPECT_EQ(shape->PieceCount(), 2u);
  plank->AddComponent<TriggerRecorder>(&log);

  StepFrames(40);  // fallen about 3 m: inside the zone
  EXPECT_EQ(log, (std::vector<std::string>{"zone enter:plank", "plank enter:zone"}));
  StepFrames(40);
  EXPECT_EQ(log, (std::vector<std::string>{"zone enter:plank", "plank enter:zone", "zone exit:plank", "plank exit:zone"}));
}

TEST_F(PhysicsTest, DisablingOrDestroyingAColliderInsideATriggerDeliversExitAndSparesDestroyedComponents) {
  std::vector<std::string> log;
  BoxCollider2D* zone = StaticBox("zone", {0.0f, 0.0f}, {10.0f, 10.0f});
  zone->SetIsTrigger(true);
  zone->GetGameObject().AddComponent<TriggerRecorder>(&log);
  Rigidbody2D* a = Plank("a", {-2.0f, 0.0f});
  Rigidbody2D* b = Plank("b", {2.0f, 0.0f});
  // Without gravity both planks stay inside the zone, so an exit can come from nothing but the
  // disabling and the destruction below. They lie at x from -3 to -1 and from 1 to 3 and do not
  // meet.
  a->SetGravityScale(0.0f);
  b->SetGravityScale(0.0f);
  a->GetGameObject().AddComponent<TriggerRecorder>(&log);
  b->GetGameObject().AddComponent<TriggerRecorder>(&log);
  StepFrames(1);
  // Two planks inside one zone, with both sides told of each, make four entries.
  ASSERT_EQ(log.size(), 4u);
  log.clear();

  // No frame is stepped before the check, so the exits have to be delivered from inside this call.
  a->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(log, (std::vector<std::string>{"zone exit:a", "a exit:zone"})) << "delivered at once";
  log.clear();

  // From the next frame on, b points to a freed component and must not be used. The zone still
  // hears of the exit, while b's own recorder is already on its way out.
  Destroy(&b->GetGameObject());
  StepFrames(1);  // freed at the end of this frame
  EXPECT_EQ(log, (std::vector<std::string>{"zone exit:b"})) << "the destroyed object hears nothing";
  log.clear();
  // More frames must not bring a second exit for either plank.
  StepFrames(5);
  EXPECT_TRUE(log.empty());
}

// Records trigger callbacks like TriggerRecorder, and with each exit how many colliders a query at the
// origin finds at that moment (so the log shows what is still in the world when each callback comes).
class QueryingRecorder final : public Component {
 public:
  explicit QueryingRecorder(std::vector<std::string>* sink) : log(sink) {}
  void OnTriggerEnter2D(Collider2D& other) override { log->push_back(GetGameObject().Name() + " enter:" + other.GetGameObject().Name()); }
  void OnTriggerExit2D(Collider2D& other) override {
    log->push_back(GetGameObject().Name() + " exit:" + other.GetGameObject().Name() + " sees " +
                   std::to_string(Physics2D::OverlapCircle({0.0f, 0.0f}, 6.0f, Physics2D::AllLayers).size()));
  }

 private:
  std::vector<std::string>* log;
};

// Takes a small stage down (two jointed bodies inside a trigger zone, one with two colliders and a trigger
// child, a static trigger hole, and pieces kept for queries only on a body and on their own) with or without
// a bulk removal, then brings one body back; keepOne leaves a body elsewhere in the world, so the world
// cannot start afresh. Returns every callback and what follows.
std::vector<std::string> TakeDownStage(bool bulk, bool keepOne) {
  Testing::TestAppEnvironment env(OneStepPerFrame());
  std::vector<std::string> log;
  auto object = [&log](const std::string& name, Vector3 position) {
    GameObject* o = GameObject::Create(name);
    o->GetTransform().SetPosition(position);
    o->AddComponent<QueryingRecorder>(&log);
    return o;
  };
  auto* zone = object("zone", {0.0f, 0.0f, 0.0f})->AddComponent<BoxCollider2D>();
  zone->SetSize({10.0f, 10.0f});
  zone->SetIsTrigger(true);
  GameObject* a = object("a", {-2.0f, 0.0f, 0.0f});
  a->AddComponent<Rigidbody2D>()->SetGravityScale(0.0f);
  a->AddComponent<BoxCollider2D>()->SetSize({2.0f, 0.2f});
  a->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
  GameObject* b = object("b", {2.0f, 0.0f, 0.0f});
  auto* bBody = b->AddComponent<Rigidbody2D>();
  bBody->SetGravityScale(0.0f);
  b->AddComponent<BoxCollider2D>()->SetSize({2.0f, 0.2f});
  GameObject* reach = object("reach", {2.0f, 0.0f, 0.0f});
  reach->GetTransform().SetParent(&b->GetTransform(), true);
  auto* reachCircle = reach->AddComponent<CircleCollider2D>();
  reachCircle->SetRadius(4.5f);
  reachCircle->SetIsTrigger(true);
  auto* hinge = a->AddComponent<HingeJoint2D>();
  hinge->SetConnectedBody(bBody);
  GameObject* hole = object("hole", {-2.0f, 0.0f, 0.0f});
  auto* holeCircle = hole->AddComponent<CircleCollider2D>();
  holeCircle->SetRadius(0.2f);
  holeCircle->SetIsTrigger(true);
  // Pieces on a layer that pairs with nothing, kept for queries only: one rides on a, one has its own body.
  for (int layer = 0; layer < 32; ++layer) Physics2D::IgnoreLayerCollision(8, layer, true);
  GameObject* mark = object("mark", {-2.5f, 0.0f, 0.0f});
  mark->SetLayer(8);
  mark->GetTransform().SetParent(&a->GetTransform(), true);
  auto* markCircle = mark->AddComponent<CircleCollider2D>();
  markCircle->SetRadius(0.2f);
  markCircle->SetDensity(0.0f);
  GameObject* pin = object("pin", {1.0f, 1.0f, 0.0f});
  pin->SetLayer(8);
  pin->AddComponent<CircleCollider2D>()->SetRadius(0.2f);
  Rigidbody2D* kept = nullptr;
  if (keepOne) {
    kept = object("kept", {30.0f, 0.0f, 0.0f})->AddComponent<Rigidbody2D>();
    kept->GetGameObject().AddComponent<BoxCollider2D>();
  }
  env.StepFrames(1);
  EXPECT_TRUE(hinge->IsHolding());
  log.push_back("taking down");
  {
    std::unique_ptr<Physics2D::BulkRemoval> removal = bulk ? std::make_unique<Physics2D::BulkRemoval>() : nullptr;
    a->SetActive(false);
    log.push_back("a gone, hinge holding: " + std::to_string(hinge->IsHolding()));
    hole->SetActive(false);
    pin->SetActive(false);
    b->SetActive(false);
    if (bulk) EXPECT_EQ(PhysicsSystem::World().DroppedBodyCount(), 4u) << "a, b and the own bodies of the hole and the pin wait";
  }
  PhysicsWorld& world = PhysicsSystem::World();
  log.push_back("bodies " + std::to_string(world.Box2D().GetBodyCount()) + ", set aside " + std::to_string(world.DroppedBodyCount()) +
                ", contacts " + std::to_string(world.Box2D().GetContactCount()));
  a->SetActive(true);
  env.StepFrames(10);
  if (kept != nullptr) log.push_back("kept at " + std::to_string(kept->Position().y));
  return log;
}

TEST(PhysicsBulkRemoval, TakingAStageDownInBulkDeliversTheSameCallbacksAndLeavesTheSameWorld) {
  for (bool keepOne : {false, true}) {
    SCOPED_TRACE(keepOne ? "a body stays" : "nothing with a body stays");
    const std::vector<std::string> oneByOne = TakeDownStage(false, keepOne);
    // Each piece's exits come as it goes, with what is still in the world then (the joint goes with a).
    const std::vector<std::string> exits = {"taking down",        "hole exit:a sees 7", "zone exit:a sees 7",
                                            "hole exit:a sees 6", "zone exit:a sees 6", "a gone, hinge holding: 0",
                                            "reach exit:hole sees 4", "zone exit:b sees 2", "zone exit:reach sees 1",
                                            keepOne ? "bodies 3, set aside 0, contacts 0" : "bodies 2, set aside 0, contacts 0"};
    EXPECT_NE(std::search(oneByOne.begin(), oneByOne.end(), exits.begin(), exits.end()), oneByOne.end());
    EXPECT_EQ(TakeDownStage(true, keepOne), oneByOne);
  }
}

TEST_F(PhysicsTest, OverlapQueriesFilterByLayerMaskAndReportEachColliderOnceInCreationOrder) {
  BoxCollider2D* board = StaticBox("board", {0.0f, 0.0f}, {10.0f, 10.0f});
  BoxCollider2D* plank = StaticBox("plank", {0.0f, 0.0f}, {1.0f, 1.0f});
  plank->GetGameObject().SetLayer(3);
  plank->GetTransform().SetLocalScale({2.0f, 1.0f, 1.0f});  // scale applies to the shape: x reaches +-1
  BoxCollider2D* hidden = StaticBox("hidden", {0.0f, 0.0f}, {1.0f, 1.0f});
  // The default mask leaves this layer out, so the box is missing from the first results although
  // it covers the origin. It is counted once AllLayers is passed: board, plank and hidden make
  // three.
  hidden->GetGameObject().SetLayer(Physics2D::IgnoreRaycastLayer);
  GameObject* hole = GameObject::Create("hole");
  hole->GetTransform().SetPosition({3.0f, 0.0f});
  hole->AddComponent<CircleCollider2D>()->SetRadius(0.5f);

  // The plank's half width of 0.5 is doubled by its scale, so 0.9 lies inside it and 1.1 on the
  // next line lies outside. The board was created first and is listed first.
  EXPECT_EQ(Physics2D::OverlapPoint({0.9f, 0.0f}), (std::vector<Collider2D*>{board, plank}));
  EXPECT_EQ(Physics2D::OverlapPoint({1.1f, 0.0f}), (std::vector<Collider2D*>{board}));
  EXPECT_EQ(Physics2D::OverlapPoint({0.0f, 0.0f}, 1 << 3), (std::vector<Collider2D*>{plank}));
  EXPECT_EQ(Physics2D::OverlapPoint({0.0f, 0.0f}, Physics2D::AllLayers).size(), 3u);
  EXPECT_TRUE(Physics2D::OverlapPoint({20.0f, 0.0f}).empty());

  // Circle: strictly closer than the radius to the hole's rim (at x = 2.5) counts; touching does not.
  EXPECT_EQ(Physics2D::OverlapCircle({2.0f, 6.0f}, 0.6f).size(), 0u);
  // The hole's rim is 0.5 from (2, 0), so a radius of 0.6 reaches it and the 0.5 on the next line
  // just touches. The plank is on layer 3 and is masked out.
  EXPECT_EQ(Physics2D::OverlapCircle({2.0f, 0.0f}, 0.6f, 1 << 0).size(), 2u);  // board and hole
  EXPECT_EQ(Physics2D::OverlapCircle({2.0f, 0.0f}, 0.5f, 1 << 0), (std::vector<Collider2D*>{board}));
  // The plank's scaled edge is at x = 1, which is 0.5 from the centre and inside the radius.
  EXPECT_EQ(Physics2D::OverlapCircle({1.5f, 0.0f}, 0.6f, 1 << 3), (std::vector<Collider2D*>{plank}));

  // A collider moved by code is found at its new place before any step ran.
  hole->GetTransform().SetPosition({-3.0f, 0.0f});
  EXPECT_EQ(Physics2D::OverlapPointComponents<CircleCollider2D>({-3.0f, 0.2f}).size(), 1u);
  EXPECT_TRUE(Physics2D::OverlapPointComponents<CircleCollider2D>({3.0f, 0.0f}).empty());
}

// Colliders whose layer pairs with no layer are kept out of the simulation and held for queries only; they
// must still be found where their bodies are now (after steps, moves by code, a body switched off and on),
// and take part in contacts again as soon as their layer pairs with something.
TEST_F(PhysicsTest, CollidersOnALayerThatPairsWithNothingAreQueriedWhereTheyAreAndPairAgainWhenAllowed) {
  constexpr int Holes = 7;
  std::vector<std::string> log;
  Rigidbody2D* plank = Plank("plank", {0.0f, 0.0f});
  GameObject* riding = GameObject::Create("riding", &plank->GetTransform());
  riding->GetTransform().SetLocalPosition({0.8f, 0.0f, 0.0f});
  riding->SetLayer(Holes);
  auto* ridingHole = riding->AddComponent<CircleCollider2D>();
  ridingHole->SetRadius(0.1f);
  ridingHole->SetIsTrigger(true);
  ridingHole->SetDensity(0.0f);
  GameObject* fixed = GameObject::Create("fixed");
  fixed->GetTransform().SetPosition({3.0f, 0.0f});
  fixed->SetLayer(Holes);
  auto* fixedHole = fixed->AddComponent<CircleCollider2D>();
  fixedHole->SetRadius(0.5f);
  fixedHole->SetIsTrigger(true);
  fixed->AddComponent<TriggerRecorder>(&log);
  for (int layer = 0; layer < 32; ++layer) Physics2D::IgnoreLayerCollision(Holes, layer);
  const int holesOnly = 1 << Holes;
  plank->AddForce({10.0f, 0.0f});
  StepFrames(1);
  EXPECT_NEAR(plank->Velocity().x, 10.0f / plank->Mass() * 0.02f, 1e-4f) << "the plank kept its mass";

  EXPECT_EQ(Physics2D::OverlapPoint(riding->GetTransform().Position().XY(), holesOnly), (std::vector<Collider2D*>{ridingHole}));
  StepFrames(25);  // the plank fell about 0.7 m
  const Vector3 now = riding->GetTransform().Position();
  ASSERT_LT(now.y, -0.3f);
  EXPECT_TRUE(Physics2D::OverlapPoint({0.8f, 0.0f}, holesOnly).empty()) << "left behind where it was";
  EXPECT_EQ(Physics2D::OverlapCircle({now.x, now.y + 0.15f}, 0.1f, holesOnly), (std::vector<Collider2D*>{ridingHole}));
  EXPECT_TRUE(ridingHole->OverlapPoint({now.x, now.y}));
  EXPECT_EQ(ridingHole->PieceCount(), 1u);

  fixed->GetTransform().SetPosition({-3.0f, 0.0f});
  EXPECT_EQ(Physics2D::OverlapPoint({-3.0f, 0.4f}, holesOnly), (std::vector<Collider2D*>{fixedHole})) << "moved by code";
  EXPECT_TRUE(Physics2D::OverlapPoint({3.0f, 0.0f}, holesOnly).empty());

  plank->SetSimulated(false);
  EXPECT_TRUE(Physics2D::OverlapPoint({now.x, now.y}, holesOnly).empty()) << "a body switched off is not queried";
  plank->SetSimulated(true);
  EXPECT_EQ(Physics2D::OverlapPoint({now.x, now.y}, holesOnly).size(), 1u);

  // Pairing again: a plank lying in the fixed hole enters it, and leaves it when the pairing stops.
  Rigidbody2D* resting = Plank("resting", {-3.0f, 0.0f}, {0.4f, 0.2f});
  resting->SetGravityScale(0.0f);
  StepFrames(2);
  EXPECT_TRUE(log.empty());
  Physics2D::IgnoreLayerCollision(Holes, 0, false);
  StepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"fixed enter:resting"}));
  Physics2D::IgnoreLayerCollision(Holes, 0, true);
  StepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"fixed enter:resting", "fixed exit:resting"}));
}

// A rigid body added after the colliders takes along the ones already in the world: its object's own, and
// a child's that had a static body of its own.
TEST_F(PhysicsTest, ABodyAddedAfterItsCollidersTakesThemAlong) {
  GameObject* box = GameObject::Create("box");
  auto* boxShape = box->AddComponent<BoxCollider2D>();
  boxShape->SetSize({0.5f, 0.5f});
  GameObject* frame = GameObject::Create("frame");
  frame->GetTransform().SetPosition({3.0f, 0.0f});
  GameObject* arm = GameObject::Create("arm", &frame->GetTransform());
  arm->GetTransform().SetLocalPosition({0.5f, 0.0f, 0.0f});
  auto* armShape = arm->AddComponent<CircleCollider2D>();
  armShape->SetRadius(0.2f);
  StepFrames(2);
  ASSERT_EQ(boxShape->AttachedRigidbody(), nullptr);

  Rigidbody2D* boxBody = box->AddComponent<Rigidbody2D>();
  Rigidbody2D* frameBody = frame->AddComponent<Rigidbody2D>();
  EXPECT_EQ(boxShape->AttachedRigidbody(), boxBody);
  EXPECT_EQ(armShape->AttachedRigidbody(), frameBody);
  StepFrames(25);
  EXPECT_LT(box->GetTransform().Position().y, -0.5f);
  EXPECT_TRUE(Physics2D::OverlapPoint({0.0f, 0.0f}).empty()) << "the box left its place";
  const Vector3 armAt = arm->GetTransform().Position();
  EXPECT_LT(armAt.y, -0.5f);
  EXPECT_EQ(Physics2D::OverlapPoint({armAt.x, armAt.y}), (std::vector<Collider2D*>{armShape}));
}

TEST_F(PhysicsTest, ALongStepLengthPausesPhysicsAndRestoringItResumesWithoutABurst) {
  Rigidbody2D* plank = Plank("plank", {0.0f, 0.0f});
  StepFrames(1);
  // Taken after one frame, so the checks below compare against a simulation that is already
  // running.
  int64_t steps = Physics2D::StepCount();
  float y = plank->GetTransform().Position().y;

  // With 10 s needed for a step, the 0.2 s that pass below never add up to one, and physics stands
  // still while frames go on.
  Physics2D::SetStepLength(10.0f);
  StepFrames(10);  // 0.2 s
  EXPECT_EQ(Physics2D::StepCount(), steps);
  EXPECT_FLOAT_EQ(plank->GetTransform().Position().y, y);

  Physics2D::SetStepLength(Physics2D::DefaultStepLength);
  StepFrames(1);
  // The 0.2 s passed while paused would be worth ten steps at 0.02 s. Exactly one step may run
  // here, so that time must not be carried over.
  EXPECT_EQ(Physics2D::StepCount(), steps + 1);
  EXPECT_LT(plank->GetTransform().Position().y, y);
}

TEST(PhysicsStepping, SixtyFramesPerSecondRunFiftyStepsPerSecondOfGameTime) {
  Testing::TestAppEnvironment env;  // 1/60 s frames
  GameObject::Create("body")->AddComponent<Rigidbody2D>();
  env.StepFrames(60);
  // 60 frames of 1/60 s make one second, and 1 / 0.02 = 50 steps. Some frames therefore run no
  // step at all.
  EXPECT_EQ(Physics2D::StepCount(), 50);
  Time::SetTimeScale(0.0f);
  env.StepFrames(30);
  EXPECT_EQ(Physics2D::StepCount(), 50) << "frozen game time owes no steps";
}

TEST_F(PhysicsTest, KinematicBodiesHoldStillAndFollowTheirTransformUntilMadeDynamicAgain) {
  Rigidbody2D* plank = Plank("plank", {0.0f, 0.0f});
  StepFrames(10);
  plank->SetBodyType(RigidbodyType2D::Kinematic);
  // Drops the speed gained in the fall, so that gravity would be the one thing left to move the
  // body during the next frames.
  plank->SetVelocity({});
  float y = plank->GetTransform().Position().y;
  StepFrames(20);
  EXPECT_FLOAT_EQ(plank->GetTransform().Position().y, y) << "no gravity on a kinematic body";

  plank->GetTransform().SetPosition({5.0f, 2.0f});
  StepFrames(1);
  // Reads the body's own position rather than the transform's, so it shows that a move made
  // through the transform has reached the simulation.
  EXPECT_NEAR(plank->Position().x, 5.0f, 1e-5f);
  EXPECT_NEAR(plank->Position().y, 2.0f, 1e-5f);

  plank->SetBodyType(RigidbodyType2D::Dynamic);
  StepFrames(20);
  EXPECT_LT(plank->GetTransform().Position().y, 1.5f);
  // Falling again from the new place: x is unchanged, so the jump there left no sideways speed
  // behind.
  EXPECT_NEAR(plank->GetTransform().Position().x, 5.0f, 1e-5f);
}

// Moves its object to a fixed place when a trigger is entered (a change made inside a callback).
class MoveOnEnter final : public Component {
 public:
  explicit MoveOnEnter(Vector3 to) : target(to) {}
  void OnTriggerEnter2D(Collider2D&) override { GetTransform().SetPosition(target); }

 private:
  Vector3 target;
};

// The step skips reading transforms while none of those the bodies follow changed; every way of changing one
// must still reach its body: code on a board at rest, a moving parent, a trigger callback.
TEST_F(PhysicsTest, BodiesFollowTheirTransformsHoweverTheyWereMoved) {
  auto bodyAt = [](const Collider2D& collider, Vector2 point) {
    std::vector<Collider2D*> found = Physics2D::OverlapPoint(point);
    return std::find(found.begin(), found.end(), &collider) != found.end();
  };
  BoxCollider2D* still = StaticBox("still", {20.0f, 0.0f}, {1.0f, 1.0f});
  StepFrames(30);
  still->GetTransform().SetPosition({30.0f, 0.0f});
  StepFrames(1);
  EXPECT_TRUE(bodyAt(*still, {30.0f, 0.0f})) << "moved by code after idle steps";
  EXPECT_FALSE(bodyAt(*still, {20.0f, 0.0f}));

  // A kinematic body under a falling plank: the plank's pose written back by the step moves the child's
  // transform, and the child's body must follow it.
  Rigidbody2D* plank = Plank("plank", {0.0f, 0.0f});
  GameObject* rider = GameObject::Create("rider", &plank->GetTransform());
  rider->GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
  rider->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
  auto* riderShape = rider->AddComponent<CircleCollider2D>();
  riderShape->SetRadius(0.1f);
  StepFrames(20);
  Physics2D::SyncTransforms();
  Vector3 riderAt = rider->GetTransform().Position();
  EXPECT_LT(riderAt.y, 0.5f) << "the rider falls with the plank";
  EXPECT_NEAR(rider->GetComponent<Rigidbody2D>()->Position().y, riderAt.y, 1e-4f);

  // A sensor that moves itself away when a plank falls into it.
  BoxCollider2D* zone = StaticBox("zone", {0.0f, -8.0f}, {10.0f, 1.0f});
  zone->SetIsTrigger(true);
  zone->GetGameObject().AddComponent<MoveOnEnter>(Vector3{-20.0f, 0.0f, 0.0f});
  StepFrames(60);
  EXPECT_EQ(zone->GetTransform().Position().x, -20.0f) << "the plank reached the zone";
  StepFrames(1);
  EXPECT_TRUE(bodyAt(*zone, {-20.0f, 0.0f})) << "moved inside a trigger callback";
}

TEST_F(PhysicsTest, TorqueActsDuringTheNextStepOnlyAndResetDropsIt) {
  Physics2D::SetGravity({0.0f, 0.0f});
  Rigidbody2D* spun = Plank("spun", {0.0f, 0.0f});
  Rigidbody2D* reset = Plank("reset", {0.0f, 5.0f});
  // Drag would slow the spin from step to step, and the comparison with the speed after the first
  // step would fail for a reason unrelated to torque.
  for (Rigidbody2D* body : {spun, reset}) body->SetAngularDrag(0.0f);

  spun->AddTorque(100.0f);
  reset->AddTorque(100.0f);
  // Has to come before the step; once a step has run, the torque has already been turned into
  // spin.
  reset->ResetAccumulatedForces();
  StepFrames(1);
  float spin = spun->AngularVelocity();
  EXPECT_GT(spin, 0.0f);
  StepFrames(10);
  EXPECT_FLOAT_EQ(spun->AngularVelocity(), spin) << "the torque did not keep acting";
  EXPECT_EQ(reset->AngularVelocity(), 0.0f);
  EXPECT_GT(spun->GetTransform().EulerAngles().z, 1.0f) << "rotation reaches the transform in degrees";
}

TEST_F(PhysicsTest, NotSimulatedBodiesStandStillAndTheirCollidersAreNotQueried) {
  Rigidbody2D* plank = Plank("plank", {0.0f, 0.0f});
  plank->SetSimulated(false);
  StepFrames(20);
  EXPECT_EQ(plank->GetTransform().Position().y, 0.0f);
  // Asked right after the frames, with the plank still at the origin, so an empty result means its
  // collider is left out, not that it moved away.
  EXPECT_TRUE(Physics2D::OverlapPoint({0.0f, 0.0f}).empty());
  plank->SetSimulated(true);
  EXPECT_EQ(Physics2D::OverlapPoint({0.0f, 0.0f}).size(), 1u);
  StepFrames(20);
  EXPECT_LT(plank->GetTransform().Position().y, -0.1f);
  // The plank has fallen by now, so the query uses its current position and then checks that the
  // collider found leads back to this body.
  std::vector<Collider2D*> found = Physics2D::OverlapPoint(plank->Position());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->AttachedRigidbody(), plank);
}

// A small stage: two layers of planks on hinges, one released with a torque, falling onto a floor.
std::vector<float> RunStage() {
  Testing::TestAppEnvironment env;  // 1/60 s frames: steps and frames interleave unevenly
  GameObject::Create("floor")->AddComponent<BoxCollider2D>()->SetSize({20.0f, 0.5f});
  GameObject::Find("floor")->GetTransform().SetPosition({0.0f, -4.0f});
  std::vector<Rigidbody2D*> planks;
  for (int i = 0; i < 6; ++i) {
    GameObject* p = GameObject::Create("plank" + std::to_string(i));
    // Spreads the planks one unit apart in x over three heights, 0, 0.3 and 0.6, and tilts each by
    // 15 degrees more than the one before, so neighbours overlap or come close.
    p->GetTransform().SetPosition({-2.5f + i, 0.3f * (i % 3), 0.0f});
    p->GetTransform().SetEulerAngles({0.0f, 0.0f, 15.0f * i});
    auto* rb = p->AddComponent<Rigidbody2D>();
    p->AddComponent<BoxCollider2D>()->SetSize({1.6f, 0.25f});
    auto* joint = p->AddComponent<HingeJoint2D>();
    // The joint sits on the plank itself and no connected body is set, so it holds the plank about
    // a point 0.6 from its centre until it is disabled.
    joint->SetAnchor({0.6f, 0.0f});
    planks.push_back(rb);
  }
  for (size_t a = 0; a < planks.size(); ++a) {
    for (size_t b = a + 1; b < planks.size(); ++b) {
      // Even and odd planks form the two layers: plank 0 can touch 2 and 4 but passes 1, 3 and 5.
      if (a % 2 != b % 2) {
        Physics2D::IgnoreCollision(*planks[a]->GetComponent<BoxCollider2D>(), *planks[b]->GetComponent<BoxCollider2D>());
      }
    }
  }
  env.StepFrames(20);
  planks[2]->GetComponent<HingeJoint2D>()->SetEnabled(false);
  planks[3]->AddTorque(100.0f);
  env.StepFrames(100);
  std::vector<float> pose;
  for (Rigidbody2D* rb : planks) {
    pose.push_back(rb->GetTransform().Position().x);
    pose.push_back(rb->GetTransform().Position().y);
    // Three values per plank, in the order x, y, rotation, so plank n starts at index 3 * n.
    pose.push_back(rb->Rotation());
  }
  return pose;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsEndInIdenticalPoses) {
  std::vector<float> first = RunStage();
  std::vector<float> second = RunStage();
  // Compared for exact equality, with no tolerance: a single differing bit in any pose that
  // changes its value is a failure.
  EXPECT_EQ(first, second);
  // Index 2 * 3 + 1 is the y of plank 2, the one whose joint was disabled. It makes sure the
  // compared runs had real movement and a landing in them.
  EXPECT_LT(first[2 * 3 + 1], -3.0f) << "the released plank fell to the floor";
}

// A pile of boxes dropped onto a floor that was made at the start (history: boxes made, stepped and destroyed
// first; restart: the simulation started afresh before the pile). Their poses after the fall.
std::vector<float> DropPile(int history, bool restart) {
  Testing::TestAppEnvironment env;
  GameObject* floor = GameObject::Create("floor");
  floor->AddComponent<BoxCollider2D>()->SetSize({20.0f, 0.5f});
  floor->GetTransform().SetPosition({0.0f, -4.0f});
  std::vector<GameObject*> earlier;
  for (int i = 0; i < history; ++i) {
    GameObject* box = GameObject::Create("earlier" + std::to_string(i));
    // Seventeen columns and five heights let the boxes pile up and collide, so the simulation has
    // contacts and pairs to forget before the restart.
    box->GetTransform().SetPosition({-6.0f + 0.7f * static_cast<float>(i % 17), 0.5f * static_cast<float>(i % 5), 0.0f});
    box->AddComponent<Rigidbody2D>();
    box->AddComponent<BoxCollider2D>()->SetSize({0.6f, 0.6f});
    earlier.push_back(box);
  }
  env.StepFrames(40);
  for (GameObject* box : earlier) Destroy(box);
  // Destroy merely marks the boxes; this frame frees them. Without it their bodies would still
  // exist and the restart below would be refused.
  env.StepFrames(1);
  if (restart) {
    // The floor has no Rigidbody2D, so it may stay in the scene while the simulation is restarted.
    EXPECT_TRUE(Physics2D::TryRestartSimulation());
  }
  std::vector<Rigidbody2D*> pile;
  for (int i = 0; i < 12; ++i) {
    GameObject* box = GameObject::Create("box" + std::to_string(i));
    // Box i starts at height 0.55 * i, turned by 7 * i degrees and shifted sideways in a cycle of
    // four. The last one starts at 6.05 and 77 degrees, so the pile tumbles and small differences
    // would grow.
    box->GetTransform().SetPosition({0.13f * static_cast<float>(i % 4), 0.55f * static_cast<float>(i), 0.0f});
    box->GetTransform().SetEulerAngles({0.0f, 0.0f, 7.0f * static_cast<float>(i)});
    pile.push_back(box->AddComponent<Rigidbody2D>());
    box->AddComponent<BoxCollider2D>()->SetSize({0.8f, 0.5f});
  }
  env.StepFrames(150);
  std::vector<float> pose;
  for (Rigidbody2D* rb : pile) {
    pose.push_back(rb->Position().x);
    pose.push_back(rb->Position().y);
    pose.push_back(rb->Rotation());
  }
  // A restart is refused while a body lives: it would lose that body's contacts.
  EXPECT_FALSE(Physics2D::TryRestartSimulation());
  return pose;
}

TEST(PhysicsDeterminism, ARestartedSimulationPlaysAsANewOneWhateverItHeldBefore) {
  // The reference run restarts as well, with no earlier boxes, so the three runs differ in nothing
  // but what the simulation held before.
  const std::vector<float> fresh = DropPile(0, true);
  EXPECT_EQ(DropPile(45, true), fresh);
  EXPECT_EQ(DropPile(80, true), fresh);
  // Index 1 is the y of the lowest box at the start, compared with the floor's centre at -4; a
  // lost floor would have let it fall far below that.
  EXPECT_GT(fresh[1], -4.0f) << "the floor made before the restart still holds the pile";
}

}  // namespace
}  // namespace Kiln
