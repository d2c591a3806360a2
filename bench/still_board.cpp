// What a board at rest costs: the busiest shipped level in a 1080 × 1920 window, left alone for 10 seconds
// of real time at the window's frame pacing. Reports the share of one core the whole process used
// (user + system time over wall time, every thread counted) and how many frames were drawn again. A still
// screen should redraw and upload nothing; the target is under 5 % of a core.
//
// Runs in a real window: on the SDL dummy video driver unless SDL_VIDEODRIVER names another (for example
// x11 under Xvfb).

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "App/AppRuntime.h"
#include "App/BoardCamera.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Render/Renderer.h"
#include "Game/BoardAssets.h"
#include "Game/BoardRig.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelDatabase.h"
#include "Game/StageLoader.h"

namespace {

using namespace Velmora;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void StillBoard(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  Kiln::Log::SetConsoleEnabled(false);
  const std::string dataDir = (std::filesystem::temp_directory_path() / "velmora-still-board").string();
  std::filesystem::create_directories(dataDir);
  RuntimeOptions options;
  options.width = 1080;
  options.height = 1920;
  options.dataDir = dataDir;
  AppRuntime runtime(options);
  if (runtime.Headless()) {
    state.SkipWithError("no window could be opened");
    return;
  }
  std::string error;
  std::shared_ptr<GameData> settings;
  LevelDatabase levels;
  if (!BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error) ||
      !BoardAssets::TryLoadLevelsFile(Kiln::Application::AssetsPath() + "/game/levels.json", levels, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  GameController::SetData(settings);
  std::unique_ptr<BoardRig> rig;
  if (!BoardRig::TryCreate(settings, rig, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The stage with the most planks, fitted to the screen as the game shows it.
  const StageData* busiest = nullptr;
  for (const LevelData& level : levels.Levels()) {
    for (const StageData& stage : level.stages) {
      if (busiest == nullptr || stage.planksData.size() > busiest->planksData.size()) busiest = &stage;
    }
  }
  if (busiest == nullptr) {
    state.SkipWithError("no stage to load");
    return;
  }
  // Built directly: the rig's own loading steps frames faster than a paced window's clock moves.
  StageData stage = *busiest;
  LevelController::PlayStage(stage);
  Kiln::GameObject* cameraObject = Kiln::GameObject::Create("Board Camera");
  auto* camera = cameraObject->AddComponent<BoardCamera>();
  camera->fit.boardSize = settings->boardData->boardSize;
  camera->Apply();
  runtime.Run(120);  // two seconds to settle: the planks come to rest, the text cache fills

  Kiln::Renderer* renderer = runtime.GetRender().GetRenderer();
  const uint64_t drawnBefore = renderer->FramesDrawn();
  double cpu = 0.0, wall = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    frames = runtime.Run(600);  // ten seconds at 60 frames a second
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu = ProcessCpuSeconds() - cpuStart;
    state.SetIterationTime(wall);
  }
  state.counters["core_share_percent"] = 100.0 * cpu / wall;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["frames_drawn"] = static_cast<double>(renderer->FramesDrawn() - drawnBefore);
  state.SetLabel(std::string("1080x1920 window, ") + std::getenv("SDL_VIDEODRIVER") + " video driver");
  rig.reset();
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}
BENCHMARK(StillBoard)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCHMARK_MAIN()
