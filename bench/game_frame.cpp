// One frame of the game at 540 x 960, headless, rendering included, during a stage with 30 planks swinging
// on their last screw:
// - GamePageFrame30Planks: the whole game scene with the in-game page over the board (UI, tweens, timer,
//   the board's per-frame work, physics and drawing);
// - BoardFrame30Planks: the same board, camera fit and drawing without any UI;
// - PhysicsStep30Planks: the physics step alone.
// The frames run with the renderer's drawing threads (up to 4) and, as ...OneCore, on the calling thread alone.
// Target: the in-game frame under 3 ms and at most 1.5 times the board frame without UI.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <memory>
#include <string>

#include "App/AppRuntime.h"
#include "App/BoardCamera.h"
#include "App/GameScene.h"
#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Render/Renderer.h"
#include "Engine/StaticReset.h"
#include "Engine/Transform.h"
#include "Engine/Application.h"
#include "Framework/LoadingScreen.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/StageLoader.h"
#include "Game/PlanksSkinData.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UILayout.h"

namespace {

using namespace Velmora;

// 30 bars, each hanging from a screw through one end, over five layers.
StageData SwingingStage() {
  StageData stage;
  for (int i = 0; i < 30; ++i) {
    const float x = -2.5f + static_cast<float>(i % 6);
    const float y = 3.0f - 1.4f * static_cast<float>(i / 6);
    stage.holePositions.push_back({{x, y, 0}, true});
    PlankLevelData plank;
    plank.plankType = PlankType::Normal_size_2;
    plank.plankLayer = i % 5;
    plank.position = {x + 0.9f, y, 0};
    plank.screwsPositions = {{-0.9f, 0, 0}};
    stage.planksData.push_back(plank);
  }
  return stage;
}

RuntimeOptions Options() {
  RuntimeOptions options;
  options.headless = true;
  options.width = 540;
  options.height = 960;
  options.dataDir = "/tmp/velmora-bench-game-frame";
  return options;
}

// Lets the planks swing freely once physics runs.
void Loosen(Kiln::App& app) {
  Kiln::Physics2D::SetStepLength(1.0f / 60.0f);
  app.StepFrames(20);
  for (PlankBehavior* plank : LevelController::GetStageLoader()->Planks()) {
    plank->Body()->SetDrag(0);
    plank->Body()->SetAngularDrag(0);
  }
  app.StepFrames(30);
}

struct GameWithStage {
  std::unique_ptr<AppRuntime> runtime;
  StageData stage = SwingingStage();
  GameWithStage() {
    Kiln::Log::SetConsoleEnabled(false);
    Kiln::StaticReset::ResetAll();
    runtime = std::make_unique<AppRuntime>(Options());
    GameScene::Register();
    GameScene::Start(*runtime);
    Kiln::App& app = runtime->GetApp();
    for (int i = 0; i < 600 && (GameController::Instance() == nullptr || Brindle::LoadingScreen::IsShown()); ++i) app.Step();
    GameController::LoadLevel(0, nullptr);
    app.StepFrames(30);
    // The in-game page stays; the board is the 30-plank stage.
    LevelController::PlayStage(stage);
    Loosen(app);
  }
  ~GameWithStage() {
    runtime.reset();
    GameScene::UnloadServices();
    Kiln::StaticReset::ResetAll();
  }
};

struct BoardWithStage {
  std::unique_ptr<AppRuntime> runtime;
  StageData stage = SwingingStage();
  BoardWithStage() {
    Kiln::Log::SetConsoleEnabled(false);
    Kiln::StaticReset::ResetAll();
    runtime = std::make_unique<AppRuntime>(Options());
    std::shared_ptr<GameData> settings;
    std::string error;
    if (!BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) std::abort();
    GameController::SetData(settings);
    Kiln::GameObject* root = Kiln::GameObject::Create("Level Controller");
    root->AddComponent<InputController>();
    root->AddComponent<LevelController>()->Init(settings->boardData, std::make_shared<LevelDatabase>(), error);
    Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
    catcher->GetTransform().SetPosition({0, -40, 0});
    auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
    zone->SetSize({80, 4});
    zone->SetIsTrigger(true);
    catcher->AddComponent<PlanksCatcherBehavior>();
    // The game's own camera fit, so the board covers the same pixels as in the game.
    UILayout::LoadShipped();
    auto* camera = root->AddComponent<BoardCamera>();
    camera->fit.boardSize = settings->boardData->boardSize;
    camera->fit.topBand = UILayout::Value("board.topBand", 430.0f);
    camera->fit.bottomBand = UILayout::Value("board.bottomBand", 300.0f);
    camera->Apply();
    LevelController::PlayStage(stage);
    Loosen(runtime->GetApp());
  }
  ~BoardWithStage() {
    runtime.reset();
    Kiln::StaticReset::ResetAll();
  }
};

// threads: the renderer's drawing threads (0: its default).
void GamePageFrame(benchmark::State& state, int threads) {
  GameWithStage game;
  if (threads > 0) game.runtime->GetRender().GetRenderer()->SetDrawingThreads(threads);
  const bool pageShown = Brindle::UIController::IsDisplayed<UIGame>();
  for (auto _ : state) game.runtime->GetApp().Step();
  state.counters["page_shown"] = pageShown ? 1 : 0;
  state.counters["planks"] = static_cast<double>(LevelController::GetStageLoader()->AmountOfPlanks());
}
void GamePageFrame30Planks(benchmark::State& state) { GamePageFrame(state, 0); }
void GamePageFrame30PlanksOneCore(benchmark::State& state) { GamePageFrame(state, 1); }
BENCHMARK(GamePageFrame30Planks)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(GamePageFrame30PlanksOneCore)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BoardFrame(benchmark::State& state, int threads) {
  BoardWithStage board;
  if (threads > 0) board.runtime->GetRender().GetRenderer()->SetDrawingThreads(threads);
  for (auto _ : state) board.runtime->GetApp().Step();
}
void BoardFrame30Planks(benchmark::State& state) { BoardFrame(state, 0); }
void BoardFrame30PlanksOneCore(benchmark::State& state) { BoardFrame(state, 1); }
BENCHMARK(BoardFrame30Planks)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BoardFrame30PlanksOneCore)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PhysicsStep30Planks(benchmark::State& state) {
  BoardWithStage board;
  for (auto _ : state) Kiln::PhysicsSystem::SingleStep();
}
BENCHMARK(PhysicsStep30Planks)->Unit(benchmark::kMicrosecond);

}  // namespace

VELMORA_BENCHMARK_MAIN()
