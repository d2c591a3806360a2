// The board's costs with the shipped skin.
// - StageRebuild: unloading and building the largest shipped stage again with warm pools (what a stage
//   restart or a stage change costs); "new_objects" counts objects the pools had to make (must stay 0).
// - Frame30Planks: one whole 60 Hz frame of a stage with 30 planks swinging on their last screw (physics plus
//   the game's per-frame work, no rendering), beside PhysicsStep30Planks: the physics step alone of the same
//   stage. The step length is one frame, so each frame runs exactly one step.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/SkinsManager.h"
#include "Game/StageLoader.h"
#include "Engine/StaticReset.h"

namespace {

using namespace Velmora;

// A headless app with the level controller on the shipped settings and skin.
struct Board {
  std::unique_ptr<Kiln::App> app;
  std::shared_ptr<GameData> settings;
  std::shared_ptr<LevelDatabase> levels = std::make_shared<LevelDatabase>();

  Board() {
    Kiln::Log::SetConsoleEnabled(false);
    Kiln::StaticReset::ResetAll();
    app = std::make_unique<Kiln::App>();
    std::string error;
    const std::string assets = Kiln::Application::AssetsPath();
    if (!BoardAssets::TryLoadShippedSettings(assets, settings, error) ||
        !BoardAssets::TryLoadLevelsFile(assets + "/game/levels.json", *levels, error)) {
      Kiln::Log::Error(error);
      std::abort();
    }
    GameController::SetData(settings);
    Kiln::GameObject* root = Kiln::GameObject::Create("Level Controller");
    root->AddComponent<InputController>();
    root->AddComponent<LevelController>()->Init(settings->boardData, levels, error);
    Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
    catcher->GetTransform().SetPosition({0, -40, 0});
    auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
    zone->SetSize({80, 4});
    zone->SetIsTrigger(true);
    catcher->AddComponent<PlanksCatcherBehavior>();
  }
  ~Board() {
    app.reset();
    Kiln::StaticReset::ResetAll();
  }
};

StageData LargestShippedStage(const LevelDatabase& levels) {
  StageData best;
  size_t bestSize = 0;
  for (const LevelData& level : levels.Levels()) {
    for (const StageData& stage : level.stages) {
      const size_t size = stage.planksData.size() * 4 + stage.holePositions.size();
      if (size > bestSize) {
        bestSize = size;
        best = stage;
      }
    }
  }
  return best;
}

void StageRebuild(benchmark::State& state) {
  Board board;
  StageData stage = LargestShippedStage(*board.levels);
  LevelController::PlayStage(stage);
  board.app->StepFrames(15);
  LevelController::PlayStage(stage);
  board.app->StepFrames(15);
  SkinsManager* skins = LevelController::GetSkinsManager();
  const size_t warm = skins->CreatedObjectCount();
  for (auto _ : state) {
    LevelController::PlayStage(stage);
    // As in play, the stage then runs until physics resumes (untimed): pending calls are done and the
    // physics world takes in the new pieces.
    state.PauseTiming();
    board.app->StepFrames(20);
    state.ResumeTiming();
  }
  state.counters["planks"] = static_cast<double>(LevelController::GetStageLoader()->AmountOfPlanks());
  state.counters["new_objects"] = static_cast<double>(skins->CreatedObjectCount() - warm);
}
BENCHMARK(StageRebuild)->Unit(benchmark::kMicrosecond);

// 30 bars, each hanging from a screw through one end, over five layers, swinging without drag.
StageData SwingingStage() {
  StageData stage;
  for (int i = 0; i < 30; ++i) {
    const float x = -2.5f + static_cast<float>(i % 6);
    const float y = 3.0f - 1.4f * static_cast<float>(i / 6);
    stage.holePositions.push_back({{x, y, 0}, true});
    PlankLevelData plank;
    plank.plankType = PlankType::Normal_size_2;  // 2.7 long, rounded ends: a box and two circles
    plank.plankLayer = i % 5;
    plank.position = {x + 0.9f, y, 0};
    plank.rotation = {0, 0, 0};
    plank.screwsPositions = {{-0.9f, 0, 0}};
    stage.planksData.push_back(plank);
  }
  return stage;
}

struct SwingingBoard {
  Board board;
  StageData stage = SwingingStage();
  SwingingBoard() {
    Kiln::Physics2D::SetStepLength(1.0f / 60.0f);
    LevelController::PlayStage(stage);
    board.app->StepFrames(20);
    for (PlankBehavior* plank : LevelController::GetStageLoader()->Planks()) {
      plank->Body()->SetDrag(0);
      plank->Body()->SetAngularDrag(0);
    }
    board.app->StepFrames(30);
  }
};

void Frame30Planks(benchmark::State& state) {
  SwingingBoard s;
  for (auto _ : state) s.board.app->Step();
  state.counters["steps_per_frame"] =
      benchmark::Counter(static_cast<double>(Kiln::Physics2D::StepCount()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(Frame30Planks)->Unit(benchmark::kMicrosecond);

void PhysicsStep30Planks(benchmark::State& state) {
  SwingingBoard s;
  for (auto _ : state) Kiln::PhysicsSystem::SingleStep();
}
BENCHMARK(PhysicsStep30Planks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
