// How the board's costs grow with the board: generated stages of 8, 30, 100 and 300 planks (the argument),
// each plank held by two screws, four layers crossing each other as authored boards do, on the shipped skin.
// - BuildAndTakeIn: a stage restart (unload, build) and the frames until physics has taken the new stage in
//   (the resume delay and the first step after it); "new_objects" counts objects the warm pools had to make
//   (must stay 0).
// - Step / RawBox2DStep: one physics step of the settled stage, and beside it the same bodies, fixtures,
//   joints and filtering copied into a bare b2World. "contacts" and "sensor_contacts" are Box2D's.
// - WarmStep: the step of the same stage after it was rebuilt ten times in the process (must match Step).
// - FrameWithDrawing: one whole 60 Hz frame, headless at 540 x 960 with drawing, of the settled stage (the
//   other benchmarks draw nothing).
// - Teardown: destroying the level controller with its pools and stage (what the in-process reboot pays),
//   up to the end of the frame that frees the objects.
// The step length is one frame, so each frame runs exactly one step once physics has resumed.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "App/AppRuntime.h"
#include "App/BoardCamera.h"
#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/StaticReset.h"
#include "Engine/Transform.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/SkinsManager.h"
#include "Game/StageLoader.h"
#include "UI/Screens/UILayout.h"

namespace {

using namespace Velmora;

constexpr float StepSeconds = 1.0f / 60.0f;
// Spots of the board's screws, as far apart as a straight plank's two holes.
constexpr float Spot = 1.8f;

// Straight two-hole planks between neighbouring screw spots of a square lattice, in four layers: blocks of
// 2 x 2 spots each hold one plank of every layer (two lying across, two upright), so planks of different
// layers cross and share screws as on an authored board, planks of one layer never touch, and no plank lies
// over a screw that does not pin it. Every spot a plank uses has a board hole with a screw.
StageData GeneratedStage(int planks) {
  StageData stage;
  const int blocks = (planks + 3) / 4;
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(blocks)))));
  std::set<std::pair<int, int>> spots;
  for (int i = 0; i < planks; ++i) {
    const int block = i / 4;
    const int layer = i % 4;
    const int bx = 2 * (block % side);
    const int by = 2 * (block / side);
    const bool upright = layer % 2 == 1;
    const int x0 = bx + (layer >= 2 ? 1 : 0);
    const int y0 = by + (layer >= 2 ? 1 : 0);
    const int x1 = x0 + (upright ? 0 : 1);
    const int y1 = y0 + (upright ? 1 : 0);
    PlankLevelData plank;
    plank.plankType = PlankType::Normal_size_2;
    plank.plankLayer = layer;
    plank.position = {Spot * 0.5f * static_cast<float>(x0 + x1), Spot * 0.5f * static_cast<float>(y0 + y1), 0};
    plank.rotation = {0, 0, upright ? 90.0f : 0.0f};
    plank.screwsPositions = {{-Spot * 0.5f, 0, 0}, {Spot * 0.5f, 0, 0}};
    stage.planksData.push_back(plank);
    spots.insert({x0, y0});
    spots.insert({x1, y1});
  }
  // Centred on the board.
  const float middle = Spot * static_cast<float>(2 * side) * 0.5f;
  for (PlankLevelData& plank : stage.planksData) {
    plank.position.x -= middle;
    plank.position.y -= middle;
  }
  for (auto [x, y] : spots) {
    stage.holePositions.push_back({{Spot * static_cast<float>(x) - middle, Spot * static_cast<float>(y) - middle, 0}, true});
  }
  return stage;
}

enum class Drawing { Off, On };

// The level controller on the shipped settings and skin, with the catch zone below the board, on a headless
// app; with drawing, the game's renderer draws every frame at 540 x 960 through the game's camera fit.
struct Board {
  std::unique_ptr<AppRuntime> runtime;
  std::unique_ptr<Kiln::App> plainApp;
  std::shared_ptr<GameData> settings;
  Kiln::GameObject* root = nullptr;

  explicit Board(Drawing drawing = Drawing::Off) {
    Kiln::Log::SetConsoleEnabled(false);
    Kiln::StaticReset::ResetAll();
    if (drawing == Drawing::On) {
      RuntimeOptions options;
      options.headless = true;
      options.width = 540;
      options.height = 960;
      options.dataDir = "/tmp/velmora-bench-board-stage";
      runtime = std::make_unique<AppRuntime>(options);
    } else {
      plainApp = std::make_unique<Kiln::App>();
    }
    std::string error;
    if (!BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) {
      Kiln::Log::Error(error);
      std::abort();
    }
    GameController::SetData(settings);
    Build();
    Kiln::Physics2D::SetStepLength(StepSeconds);
  }
  ~Board() {
    runtime.reset();
    plainApp.reset();
    Kiln::StaticReset::ResetAll();
  }
  void Build() {
    std::string error;
    root = Kiln::GameObject::Create("Level Controller");
    root->AddComponent<InputController>();
    root->AddComponent<LevelController>()->Init(settings->boardData, std::make_shared<LevelDatabase>(), error);
    Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher", &root->GetTransform());
    catcher->GetTransform().SetPosition({0, -40, 0});
    auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
    zone->SetSize({80, 4});
    zone->SetIsTrigger(true);
    catcher->AddComponent<PlanksCatcherBehavior>();
    if (runtime == nullptr) return;
    UILayout::LoadShipped();
    auto* camera = root->AddComponent<BoardCamera>();
    camera->fit.boardSize = settings->boardData->boardSize;
    camera->fit.topBand = UILayout::Value("board.topBand", 430.0f);
    camera->fit.bottomBand = UILayout::Value("board.bottomBand", 300.0f);
    camera->Apply();
  }
  Kiln::App& App() { return runtime != nullptr ? runtime->GetApp() : *plainApp; }
  // Plays stage and runs frames until physics has run its first step on it.
  void PlayAndTakeIn(StageData& stage) {
    LevelController::PlayStage(stage);
    const int64_t before = Kiln::Physics2D::StepCount();
    for (int i = 0; i < 120 && Kiln::Physics2D::StepCount() == before; ++i) App().Step();
  }
  // Plays stage and lets it settle (every plank pinned, bodies asleep after a while).
  void PlayAndSettle(StageData& stage) {
    PlayAndTakeIn(stage);
    App().StepFrames(60);
  }
};

int SensorContacts(b2World& world) {
  int sensors = 0;
  for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext()) {
    sensors += (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) ? 1 : 0;
  }
  return sensors;
}

void CountContacts(benchmark::State& state, b2World& world) {
  state.counters["contacts"] = static_cast<double>(world.GetContactCount());
  state.counters["sensor_contacts"] = static_cast<double>(SensorContacts(world));
}

void BuildAndTakeIn(benchmark::State& state) {
  Board board;
  StageData stage = GeneratedStage(static_cast<int>(state.range(0)));
  board.PlayAndSettle(stage);
  board.PlayAndSettle(stage);
  SkinsManager* skins = LevelController::GetSkinsManager();
  const size_t warm = skins->CreatedObjectCount();
  for (auto _ : state) board.PlayAndTakeIn(stage);
  state.counters["planks"] = static_cast<double>(LevelController::GetStageLoader()->AmountOfPlanks());
  state.counters["new_objects"] = static_cast<double>(skins->CreatedObjectCount() - warm);
}
BENCHMARK(BuildAndTakeIn)->Arg(8)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void Step(benchmark::State& state) {
  Board board;
  StageData stage = GeneratedStage(static_cast<int>(state.range(0)));
  board.PlayAndSettle(stage);
  for (auto _ : state) Kiln::PhysicsSystem::SingleStep();
  CountContacts(state, Kiln::PhysicsSystem::World().Box2D());
}
BENCHMARK(Step)->Arg(8)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void WarmStep(benchmark::State& state) {
  Board board;
  StageData stage = GeneratedStage(static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i) board.PlayAndSettle(stage);
  for (auto _ : state) Kiln::PhysicsSystem::SingleStep();
  CountContacts(state, Kiln::PhysicsSystem::World().Box2D());
}
BENCHMARK(WarmStep)->Arg(8)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// ---- the same world on Box2D alone ----

// The engine's filtering, copied: the pieces of one collider never pair, the layer matrix, the plank-layer
// groups, and the ignored pairs of colliders.
class CopiedFilter final : public b2ContactFilter {
 public:
  struct Owner {
    uint32_t id;
    int layer;
    int group;
  };
  std::unordered_map<const b2Fixture*, Owner> owners;
  std::unordered_set<uint64_t> ignored;
  uint32_t layerMasks[32];

  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const Owner& oa = owners.at(a);
    const Owner& ob = owners.at(b);
    if (oa.id == ob.id) return false;
    if (((layerMasks[oa.layer] >> ob.layer) & 1u) == 0) return false;
    if (oa.group != 0 && ob.group != 0 && oa.group != ob.group) return false;
    return ignored.find(Key(oa.id, ob.id)) == ignored.end();
  }
  static uint64_t Key(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
  }
};

// A bare b2World holding a copy of the engine's bodies (type, pose, motion, sleep and enabled state),
// fixtures and revolute joints, with the engine's filtering and no listener.
class RawCopy {
 public:
  explicit RawCopy(Kiln::PhysicsWorld& engine) : world(engine.Box2D().GetGravity()) {
    world.SetContactFilter(&filter);
    for (int a = 0; a < 32; ++a) {
      filter.layerMasks[a] = 0;
      for (int b = 0; b < 32; ++b) filter.layerMasks[a] |= engine.LayersCollide(a, b) ? (1u << b) : 0u;
    }
    std::unordered_map<const b2Body*, b2Body*> bodies;
    for (b2Body* from = engine.Box2D().GetBodyList(); from != nullptr; from = from->GetNext()) {
      b2BodyDef def;
      def.type = from->GetType();
      def.position = from->GetPosition();
      def.angle = from->GetAngle();
      def.linearVelocity = from->GetLinearVelocity();
      def.angularVelocity = from->GetAngularVelocity();
      def.linearDamping = from->GetLinearDamping();
      def.angularDamping = from->GetAngularDamping();
      def.allowSleep = from->IsSleepingAllowed();
      def.awake = from->IsAwake();
      def.fixedRotation = from->IsFixedRotation();
      def.bullet = from->IsBullet();
      def.enabled = from->IsEnabled();
      def.gravityScale = from->GetGravityScale();
      b2Body* to = world.CreateBody(&def);
      bodies[from] = to;
      for (b2Fixture* f = from->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        b2FixtureDef fd;
        fd.shape = f->GetShape();
        fd.density = f->GetDensity();
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.isSensor = f->IsSensor();
        fd.filter = f->GetFilterData();
        b2Fixture* copy = to->CreateFixture(&fd);
        auto* owner = reinterpret_cast<Kiln::PhysicsShapeOwner*>(f->GetUserData().pointer);
        filter.owners[copy] = {owner->id, owner->layer & 31, owner->collisionGroup};
        for (uint32_t other : owner->ignored) filter.ignored.insert(CopiedFilter::Key(owner->id, other));
      }
      b2MassData mass;
      from->GetMassData(&mass);
      to->SetMassData(&mass);
    }
    for (b2Joint* j = engine.Box2D().GetJointList(); j != nullptr; j = j->GetNext()) {
      if (j->GetType() != e_revoluteJoint) continue;
      auto* from = static_cast<b2RevoluteJoint*>(j);
      b2RevoluteJointDef def;
      def.bodyA = bodies.at(from->GetBodyA());
      def.bodyB = bodies.at(from->GetBodyB());
      def.localAnchorA = from->GetLocalAnchorA();
      def.localAnchorB = from->GetLocalAnchorB();
      def.referenceAngle = from->GetReferenceAngle();
      def.collideConnected = from->GetCollideConnected();
      world.CreateJoint(&def);
    }
  }
  void Step() { world.Step(StepSeconds, 8, 3); }
  b2World& Box2D() { return world; }

 private:
  CopiedFilter filter;
  b2World world;
};

void RawBox2DStep(benchmark::State& state) {
  Board board;
  StageData stage = GeneratedStage(static_cast<int>(state.range(0)));
  board.PlayAndSettle(stage);
  RawCopy raw(Kiln::PhysicsSystem::World());
  for (auto _ : state) raw.Step();
  CountContacts(state, raw.Box2D());
}
BENCHMARK(RawBox2DStep)->Arg(8)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void FrameWithDrawing(benchmark::State& state) {
  Board board(Drawing::On);
  StageData stage = GeneratedStage(static_cast<int>(state.range(0)));
  board.PlayAndSettle(stage);
  for (auto _ : state) board.App().Step();
}
BENCHMARK(FrameWithDrawing)->Arg(8)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void Teardown(benchmark::State& state) {
  Board board;
  StageData stage = GeneratedStage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    if (board.root == nullptr) board.Build();
    board.PlayAndSettle(stage);
    state.ResumeTiming();
    Kiln::Destroy(board.root);
    board.root = nullptr;
    board.App().Step();
  }
}
// A hundred whole teardowns per repetition: each needs a fresh build that settles first, and at 300 planks one
// teardown varies with the state the caches were left in by that setup.
BENCHMARK(Teardown)->Arg(8)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

VELMORA_BENCHMARK_MAIN()
