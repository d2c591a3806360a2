// One fixed physics step of a board-sized world, through the engine's physics layer (components on
// GameObjects, transform sync, forces, trigger delivery) and, beside it, the same world built directly on
// Box2D. The world: 40 dynamic planks of 1-4 convex pieces, 60 hinge joints holding them to kinematic hole
// bodies, and 60 ignored plank pairs. "Hinged" steps the world as built (planks swing on their pins and
// come to rest); "Falling" switches every joint off first, so all planks fall at once.
//
// The world is rebuilt, outside the timed region, every StepsPerScene steps so falling planks never end up
// far from everything else.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/HingeJoint2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/PolygonCollider2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/StaticReset.h"

namespace {

constexpr int PlankCount = 40;
constexpr int StepsPerScene = 150;
constexpr float StepSeconds = 1.0f / 50.0f;

struct PlankLayout {
  float x, y, angle;
  int pieces;
  int joints;  // 2: pinned at both ends, 1: at the left end
};

std::vector<PlankLayout> Layout() {
  std::vector<PlankLayout> planks;
  for (int i = 0; i < PlankCount; ++i) {
    planks.push_back({(i % 8) * 1.2f - 4.2f, (i / 8) * 1.5f - 3.0f, 0.15f * (i % 5), i % 4 + 1, i < 20 ? 2 : 1});
  }
  return planks;
}

// Pieces of a 2 x 0.3 plank cut into n side-by-side boxes (plank-local).
std::vector<std::vector<b2Vec2>> Pieces(int n) {
  std::vector<std::vector<b2Vec2>> pieces;
  float w = 2.0f / n;
  for (int k = 0; k < n; ++k) {
    float x0 = -1.0f + k * w, x1 = x0 + w;
    pieces.push_back({{x0, -0.15f}, {x1, -0.15f}, {x1, 0.15f}, {x0, 0.15f}});
  }
  return pieces;
}

std::vector<std::pair<int, int>> IgnoredPairs() {
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i + 1 < PlankCount; ++i) pairs.push_back({i, i + 1});
  for (int i = 0; i < 21; ++i) pairs.push_back({i, i + 8});
  return pairs;  // 39 + 21 = 60
}

b2Vec2 Rotate(b2Vec2 v, float a) { return {std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y}; }

// ---- the engine's physics layer ----

class EngineScene {
 public:
  EngineScene() {
    Kiln::Log::SetConsoleEnabled(false);
    app = std::make_unique<Kiln::App>();
  }
  ~EngineScene() {
    app.reset();
    Kiln::StaticReset::ResetAll();
  }
  void Build(bool falling) {
    Clear();
    std::vector<Kiln::Rigidbody2D*> bodies;
    std::vector<Kiln::PolygonCollider2D*> colliders;
    for (const PlankLayout& p : Layout()) {
      Kiln::GameObject* plank = Kiln::GameObject::Create("plank");
      plank->GetTransform().SetPosition({p.x, p.y, -0.01f});
      plank->GetTransform().SetEulerAngles({0.0f, 0.0f, p.angle * 57.29578f});
      auto* rb = plank->AddComponent<Kiln::Rigidbody2D>();
      auto* shape = plank->AddComponent<Kiln::PolygonCollider2D>();
      std::vector<std::vector<Kiln::Vector2>> pieces;
      for (const auto& piece : Pieces(p.pieces)) {
        std::vector<Kiln::Vector2> points;
        for (b2Vec2 v : piece) points.push_back({v.x, v.y});
        pieces.push_back(points);
      }
      shape->SetPieces(pieces);
      for (int j = 0; j < p.joints; ++j) {
        b2Vec2 at = b2Vec2(p.x, p.y) + Rotate({j == 0 ? -0.8f : 0.8f, 0.0f}, p.angle);
        Kiln::GameObject* hole = Kiln::GameObject::Create("hole");
        hole->GetTransform().SetPosition({at.x, at.y, -0.015f});
        hole->AddComponent<Kiln::Rigidbody2D>()->SetBodyType(Kiln::RigidbodyType2D::Kinematic);
        auto* joint = hole->AddComponent<Kiln::HingeJoint2D>();
        joint->SetConnectedBody(rb);
        joints.push_back(joint);
      }
      bodies.push_back(rb);
      colliders.push_back(shape);
    }
    for (auto [a, b] : IgnoredPairs()) Kiln::Physics2D::IgnoreCollision(*colliders[a], *colliders[b]);
    if (falling) {
      for (Kiln::HingeJoint2D* j : joints) j->SetEnabled(false);
    }
  }
  void Step() { Kiln::PhysicsSystem::SingleStep(); }

 private:
  void Clear() {
    for (Kiln::GameObject* o : Kiln::GameObject::RootObjects(true)) Kiln::Destroy(o);
    joints.clear();
    app->Step();  // frees them at the end of the frame
  }
  std::unique_ptr<Kiln::App> app;
  std::vector<Kiln::HingeJoint2D*> joints;
};

// ---- the same world on Box2D alone ----

class RawFilter final : public b2ContactFilter {
 public:
  std::unordered_set<uint64_t> ignored;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    uint64_t ia = a->GetBody()->GetUserData().pointer, ib = b->GetBody()->GetUserData().pointer;
    if (ia > ib) std::swap(ia, ib);
    return ignored.find((ia << 32) | ib) == ignored.end();
  }
};

class RawScene {
 public:
  void Build(bool falling) {
    world = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    filter = std::make_unique<RawFilter>();
    world->SetContactFilter(filter.get());
    int index = 0;
    for (const PlankLayout& p : Layout()) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position.Set(p.x, p.y);
      def.angle = p.angle;
      def.angularDamping = 0.05f;
      def.userData.pointer = static_cast<uintptr_t>(++index);
      b2Body* body = world->CreateBody(&def);
      for (const auto& piece : Pieces(p.pieces)) {
        b2PolygonShape shape;
        shape.Set(piece.data(), static_cast<int32>(piece.size()));
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.friction = 0.4f;
        body->CreateFixture(&fd);
      }
      // The engine's planks weigh a rigid body's default 1 kg, their pieces' density only spreading it.
      b2MassData mass;
      body->GetMassData(&mass);
      mass.I *= 1.0f / mass.mass;
      mass.mass = 1.0f;
      body->SetMassData(&mass);
      for (int j = 0; j < p.joints; ++j) {
        b2Vec2 at = b2Vec2(p.x, p.y) + Rotate({j == 0 ? -0.8f : 0.8f, 0.0f}, p.angle);
        b2BodyDef hd;
        hd.type = b2_kinematicBody;
        hd.position = at;
        b2Body* hole = world->CreateBody(&hd);
        if (falling) continue;  // the holes stay, their joints are off
        b2RevoluteJointDef jd;
        jd.Initialize(hole, body, at);
        world->CreateJoint(&jd);
      }
    }
    for (auto [a, b] : IgnoredPairs()) filter->ignored.insert((static_cast<uint64_t>(a + 1) << 32) | (b + 1));
  }
  void Step() { world->Step(StepSeconds, 8, 3); }

 private:
  std::unique_ptr<b2World> world;
  std::unique_ptr<RawFilter> filter;
};

template <class Scene>
void RunSteps(benchmark::State& state, bool falling) {
  Scene scene;
  scene.Build(falling);
  int steps = 0;
  for (auto _ : state) {
    scene.Step();
    if (++steps == StepsPerScene) {
      state.PauseTiming();
      scene.Build(falling);
      steps = 0;
      state.ResumeTiming();
    }
  }
}

void BM_EngineStepHinged(benchmark::State& state) { RunSteps<EngineScene>(state, false); }
void BM_RawBox2DStepHinged(benchmark::State& state) { RunSteps<RawScene>(state, false); }
void BM_EngineStepFalling(benchmark::State& state) { RunSteps<EngineScene>(state, true); }
void BM_RawBox2DStepFalling(benchmark::State& state) { RunSteps<RawScene>(state, true); }

BENCHMARK(BM_EngineStepHinged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DStepHinged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineStepFalling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2DStepFalling)->Unit(benchmark::kMicrosecond);

}  // namespace

VELMORA_BENCHMARK_MAIN()
