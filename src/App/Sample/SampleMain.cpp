// velmora-sample: runs the SDK client's sample bootstrap headless against the host SDK emulator. It boots,
// handles whatever purchases the emulator delivers (the sample profile delivers one verified purchase worth
// 50 gold), prints one line per SDK event and finally the coin total, and exits 0. Started again on the same
// data directory it continues where the last run stopped, as a restarted game would.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>

#include "Base/DataDirectory.h"
#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/NativeHostSdk.h"
#include "Sdk/Client/OrvaneSdkKiln.h"
#include "Sdk/Client/Samples/SampleKilnBootstrap.h"
#include "Sdk/Client/Samples/SampleSnapshotProvider.h"
#include "Sdk/Emulator/HostSdkEmulator.h"

namespace {

using OrvaneSDK::OrvaneSdkKiln;
using OrvaneSDK::Samples::SampleKilnBootstrap;
using OrvaneSDK::Samples::SampleSnapshotProvider;

constexpr const char* Usage =
    "usage: velmora-sample --data-dir DIR [--sdk-profile FILE] [--max-seconds N]\n"
    "  Runs the SDK client's sample bootstrap headless against the host SDK emulator, prints one line per\n"
    "  SDK event and the coin total, and exits 0. DIR keeps the sample's preferences and the emulator's\n"
    "  state between runs. The default profile is the assets' sample/emulator_profile.json.\n";

constexpr double MaxSeconds = 86400;

struct Options {
  std::string dataDir;
  std::string profilePath;
  double maxSeconds = 20;
};

// The emulator the facade made, so the front end can wait for it to settle.
std::weak_ptr<Velmora::Sdk::HostSdkEmulator>& CurrentEmulator() {
  static std::weak_ptr<Velmora::Sdk::HostSdkEmulator> emulator;
  return emulator;
}

std::shared_ptr<OrvaneSDK::INativeHostSdk> MakeEmulator() {
  auto emulator = Velmora::Sdk::HostSdkEmulator::CreateFromDefaults();
  CurrentEmulator() = emulator;
  return emulator;
}

void PrintEvent(const std::string& eventName, const std::string&) {
  std::printf("event: %s\n", eventName.c_str());
  std::fflush(stdout);
}

// 0: parsed; 2: bad usage (reported); 3: --help printed.
int ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "velmora-sample: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 3;
    } else if (arg == "--data-dir") {
      const char* v = value("--data-dir");
      if (!v) return 2;
      options.dataDir = v;
    } else if (arg == "--sdk-profile") {
      const char* v = value("--sdk-profile");
      if (!v) return 2;
      options.profilePath = v;
    } else if (arg == "--max-seconds") {
      const char* v = value("--max-seconds");
      if (!v) return 2;
      char* end = nullptr;
      options.maxSeconds = std::strtod(v, &end);
      // NaN fails every comparison; the bound keeps the deadline inside the clock's range.
      if (end == v || *end != '\0' || !(options.maxSeconds > 0 && options.maxSeconds <= MaxSeconds)) {
        std::fprintf(stderr, "velmora-sample: --max-seconds must be a number of seconds above 0, at most %g\n", MaxSeconds);
        return 2;
      }
    } else {
      std::fprintf(stderr, "velmora-sample: unknown argument %s (see --help)\n", arg.c_str());
      return 2;
    }
  }
  if (options.dataDir.empty()) {
    std::fprintf(stderr, "velmora-sample: --data-dir is required (see --help)\n");
    return 2;
  }
  return 0;
}

// True once a purchase was finished and nothing moves any more: the emulator idle and the queue empty for a
// few frames in a row.
bool Settled(const SampleKilnBootstrap& bootstrap, int& quietFrames) {
  auto emulator = CurrentEmulator().lock();
  const bool quiet = emulator && emulator->WaitIdle(0) && OrvaneSDK::KilnMainThreadDispatcher::PendingCount() == 0;
  quietFrames = quiet ? quietFrames + 1 : 0;
  return bootstrap.FinishedPurchases() > 0 && quietFrames >= 10;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int parsed = ParseArguments(argc, argv, options); parsed != 0) return parsed == 3 ? 0 : 2;
  // Without a directory to keep its state the run could only wait out its time and fail.
  if (std::string why; !Velmora::UsableDataDirectory(options.dataDir, why)) {
    std::fprintf(stderr, "velmora-sample: cannot use the data directory \"%s\": %s\n", options.dataDir.c_str(), why.c_str());
    return 1;
  }

  Kiln::AppOptions appOptions;
  appOptions.headless = true;
  appOptions.dataDirectory = options.dataDir;
  Kiln::App app(appOptions);
  const std::string profile =
      options.profilePath.empty() ? Kiln::Application::AssetsPath() + "/sample/emulator_profile.json" : options.profilePath;
  Velmora::Sdk::HostSdkEmulator::ConfigureDefaults(profile, Kiln::Application::PersistentDataPath());
  OrvaneSDK::SetNativeHostSdkFactory(&MakeEmulator);

  OrvaneSdkKiln::AddOnEvent(OrvaneSDK::SdkEventHandler(&PrintEvent));
  Kiln::GameObject* object = Kiln::GameObject::Create("SampleKilnBootstrap");
  Kiln::DontDestroyOnLoad(object);
  auto* bootstrap = object->AddComponent<SampleKilnBootstrap>();

  // The emulator works in real time on its own thread; frames are paced lightly so it can keep up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.maxSeconds);
  int quietFrames = 0;
  bool settled = false;
  while (!app.HasQuit()) {
    app.Step();
    if ((settled = Settled(*bootstrap, quietFrames))) break;
    // The bootstrap gave up and said why: there is nothing left to wait for.
    if (bootstrap->HasFailed()) break;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  const int coins = SampleSnapshotProvider::Coins();
  const bool failed = bootstrap->HasFailed();
  app.Shutdown();
  // The emulator goes before the engine: its thread is joined while everything it may call still exists.
  OrvaneSdkKiln::ResetForColdStart();
  OrvaneSDK::SetNativeHostSdkFactory(nullptr);
  if (!settled && failed) {
    std::fprintf(stderr, "velmora-sample: the SDK bootstrap failed (see the log above)\n");
    return 1;
  }
  if (!settled) {
    std::fprintf(stderr, "velmora-sample: no purchase was handled within %.0f s\n", options.maxSeconds);
    return 1;
  }
  std::printf("coins: %d\n", coins);
  return 0;
}
