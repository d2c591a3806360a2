// The level tools' speed on the shipped catalogue.
// - AutoplayThreeStageLevel: the autoplayer plays the first shipped level with three stages in real physics
//   with real taps; "sim_per_wall" is simulated game seconds per wall-clock second (goal: at least 500).
// - SolveBiggestStage: the solver's full search (every reachable board, dead ends counted) of the shipped
//   stage with the most planks and screws; "boards" is the boards it searched.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/Log.h"
#include "Framework/Tween.h"
#include "Game/Autoplayer.h"
#include "Game/BoardAssets.h"
#include "Game/BoardRig.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelSolver.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"

namespace {

using namespace Velmora;

// The engine app, the shipped settings and levels, and the rig that plays them. Pointers to levels
// and stages taken from it are valid only while the Board lives.
struct Board {
  std::unique_ptr<Kiln::App> app;
  std::shared_ptr<GameData> settings;
  LevelDatabase levels;
  std::unique_ptr<BoardRig> rig;

  Board() {
    Kiln::Log::SetConsoleEnabled(false);
    Brindle::Tween::UnloadStatic();
    app = std::make_unique<Kiln::App>();
    std::string error;
    const std::string assets = Kiln::Application::AssetsPath();
    // The order matters: the rig is created from the settings that the first call loads. The chain
    // stops at the first failure, leaving its message in error.
    if (!BoardAssets::TryLoadShippedSettings(assets, settings, error) ||
        !BoardAssets::TryLoadLevelsFile(assets + "/game/levels.json", levels, error) ||
        !BoardRig::TryCreate(settings, rig, error)) {
      Kiln::Log::Error(error);
      std::abort();
    }
  }
  // The rig goes before the app it was created under. Both are reset by hand because members are
  // otherwise destroyed after this body, which would be after the static state is unloaded.
  ~Board() {
    rig.reset();
    app.reset();
    LevelController::UnloadStatic();
    ScrewBehavior::UnloadStatic();
    GameController::UnloadStatic();
    Brindle::Tween::UnloadStatic();
  }
};

void AutoplayThreeStageLevel(benchmark::State& state) {
  Board board;
  const LevelData* level = nullptr;
  for (const LevelData& l : board.levels.Levels()) {
    if (l.stages.size() == 3) {
      level = &l;
      break;
    }
  }
  if (level == nullptr) {
    state.SkipWithError("no shipped level has three stages");
    return;
  }
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    // The loop keeps its own clock because the ratio needs wall time as a number. For example, 120
    // simulated seconds played in 0.2 s give 600.
    const auto start = std::chrono::steady_clock::now();
    const AutoplayResult result = Autoplayer(*board.rig).PlayLevel(*level);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulated += result.simulatedSeconds;
    // A play that stops early would give figures for only part of the level, so it is reported as
    // an error.
    if (!result.completed) state.SkipWithError(result.reason.c_str());
  }
  // Total over total, so longer plays weigh more than they would in an average of ratios.
  state.counters["sim_per_wall"] = wall > 0 ? simulated / wall : 0;
  state.counters["sim_seconds"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(AutoplayThreeStageLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

void SolveBiggestStage(benchmark::State& state) {
  Board board;
  const StageData* biggest = nullptr;
  size_t size = 0;
  for (const LevelData& l : board.levels.Levels()) {
    for (const StageData& s : l.stages) {
      // A plank weighs as much as four holes: 10 planks with 12 holes score 52 and beat 8 planks
      // with 18 holes, at 50. On a tie the earlier stage stays.
      if (s.planksData.size() * 4 + s.holePositions.size() > size) {
        size = s.planksData.size() * 4 + s.holePositions.size();
        biggest = &s;
      }
    }
  }
  board.rig->LoadStage(*biggest);
  // Captured once, outside the timed loop, so each pass solves the same position.
  BoardSnapshot snapshot;
  std::string error;
  BoardSnapshot::TryCapture(board.rig->Loader(), false, snapshot, error);
  int boards = 0;
  for (auto _ : state) {
    const StagePlan plan = LevelSolver::Solve(snapshot);
    boards = plan.statesSearched;
    benchmark::DoNotOptimize(plan.moves.size());
  }
  state.counters["boards"] = boards;
  state.counters["planks"] = static_cast<double>(biggest->planksData.size());
}
BENCHMARK(SolveBiggestStage)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_BENCHMARK_MAIN()
