// Start-up of the game to the moment the player can play: the loading screen gone and the game scene up.
// Through the host session against the desktop emulator (configuration read and checked, SDK initialized,
// sign-in, terms, ownership binding, first cloud sync, catalog prefetch), beside the same start-up without
// the host module. Headless, a fresh data directory for each start (a first start on the device), the
// emulator's profile with no delays and no pacing of frames, so both measure work, not waiting. Only the
// start-up is timed, not the quit after it. The last line prints the host's start-up as a multiple of the
// plain one, from the medians over --benchmark_repetitions.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "App/AppRuntime.h"
#include "App/GameInitModules.h"
#include "App/GameScene.h"
#include "App/HostPlatform.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/SceneManager.h"
#include "Engine/StaticReset.h"
#include "Framework/Initializer.h"
#include "Framework/LoadingScreen.h"
#include "Sdk/Host/SdkHost.h"
#include "Sdk/Host/SdkInitModule.h"

namespace {

using namespace Velmora;

std::string FreshDirectory() {
  std::random_device random;
  auto path = std::filesystem::temp_directory_path() /
              ("velmora-bench-boot-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path);
  return path.string();
}

// One start on a fresh device; returns the wall time from the first frame to the playable game, seconds.
double StartOnce(bool throughHost) {
  const std::string dataDir = FreshDirectory();
  const std::string profile = (std::filesystem::path(dataDir) / "profile.json").string();
  std::ofstream(profile) << "{}";
  RuntimeOptions options;
  options.headless = true;
  options.dataDir = dataDir;
  options.sdkProfile = profile;
  double seconds = 0;
  {
    AppRuntime runtime(options);
    HostPlatform::SetHeldPacing(false);
    Kiln::SceneManager::RegisterScene(GameScene::StartSceneIndex, "Start", [throughHost] {
      auto* initializer = Kiln::GameObject::Create("Initializer")->AddComponent<Brindle::Initializer>();
      Brindle::InitializerSettings::ModuleFactory host;
      if (throughHost) host = [] { return std::make_unique<Sdk::SdkInitModule>(); };
      initializer->Configure(GameInitModules::Build(GameScene::GameSceneIndex, host));
    });
    Kiln::SceneManager::RegisterScene(GameScene::GameSceneIndex, "Game", [] { GameScene::BuildGame(); });
    GameScene::Start(runtime);
    const auto started = std::chrono::steady_clock::now();
    const auto limit = started + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
      runtime.GetApp().Step();
      if (Kiln::GameObject::Find(GameScene::RootName) != nullptr && !Brindle::LoadingScreen::IsShown()) break;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (throughHost && !Sdk::SdkHost::IsReady()) std::fprintf(stderr, "host session did not become ready\n");
  }
  GameScene::UnloadServices();
  Kiln::StaticReset::ResetAll();
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
  return seconds;
}

// Each repetition's mean start-up, seconds; the last lines print their medians.
std::vector<double> hostRuns;
std::vector<double> plainRuns;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Only the start-up is timed (manual time), not the quit and clean-up that follow each start.
void StartRepeatedly(benchmark::State& state, bool throughHost, std::vector<double>& runs) {
  double total = 0;
  for (auto _ : state) {
    const double seconds = StartOnce(throughHost);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (state.iterations() > 0) runs.push_back(total / static_cast<double>(state.iterations()));
}

void BM_StartThroughHost(benchmark::State& state) { StartRepeatedly(state, true, hostRuns); }
void BM_StartWithoutHost(benchmark::State& state) { StartRepeatedly(state, false, plainRuns); }

BENCHMARK(BM_StartThroughHost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartWithoutHost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  Kiln::Log::SetConsoleEnabled(false);
  const int status = VelmoraBench::RunBenchmarks(argc, argv);
  if (!hostRuns.empty() && !plainRuns.empty()) {
    const double host = Median(hostRuns);
    const double plain = Median(plainRuns);
    std::printf("start-up to the playable game (medians of %zu and %zu repetitions): through the host %.1f ms, "
                "without it %.1f ms, ratio %.2f\n",
                hostRuns.size(), plainRuns.size(), host * 1000.0, plain * 1000.0, host / plain);
  }
  return status;
}
