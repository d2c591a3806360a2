// The velmora program. Options stand in for what a phone's system would supply. It runs the game (start scene,
// then the game scene), windowed or headless; --demo runs the demo scene instead and --stage one level file.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/AppRuntime.h"
#include "App/DemoScene.h"
#include "App/GameScene.h"
#include "App/StageRunner.h"
#include "Base/DataDirectory.h"
#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Log.h"
#include "Engine/Routine.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Sdk/Emulator/EmulatorProfile.h"

namespace {

const char* const Usage =
    "usage: velmora [--headless] [--frames N] [--script FILE] [--screenshot FILE] [--size WxH]\n"
    "               [--data-dir DIR] [--sdk-profile FILE] [--stage FILE [--level N]]\n"
    "               [--seed N] [--demo] [--help]\n"
    "  --headless         run without a window on the fixed 1/60 s frame delta\n"
    "  --frames N         stop after N frames (headless default: 120, or until the script ends;\n"
    "                     in a window: until it is closed)\n"
    "  --script FILE      headless only: play taps, waits and screenshots from FILE (see\n"
    "                     ScriptedInputSource.h); ignored in a window, where you play by hand\n"
    "  --screenshot FILE  write a PNG of the last frame to FILE when the run ends (window or headless)\n"
    "  --size WxH         screen size in pixels, 16 to 8192 a side (default 540x960)\n"
    "  --data-dir DIR     persistent data directory, made when missing (default: $XDG_DATA_HOME/velmora,\n"
    "                     else ~/.local/share/velmora)\n"
    "  --sdk-profile FILE behaviour profile of the host SDK stand-in\n"
    "  --stage FILE       play the stages of one level of a level file on the board\n"
    "  --level N          with --stage: which level of the file (1-based, default 1)\n"
    "  --seed N           seed of the game's random source (level draw, plank swing), so a headless run with\n"
    "                     the same seed and script repeats exactly (default: seeded from the system)\n"
    "  --demo             run the demo scene (planks on hinges, particles, UI, toasts)\n";

// The optional fields tell "not given" from a real value: --frames 0 and --seed 0 are valid
// requests, and main picks a default only when the field is empty.
struct Options {
  bool headless = false;
  std::optional<long long> frames;
  std::string script;
  std::string screenshot;
  int width = 540;
  int height = 960;
  std::string dataDir;
  std::string sdkProfile;
  std::string stageFile;
  std::optional<int> level;
  std::optional<uint64_t> seed;
  bool demo = false;
};

// Returns the exit code so that ParseArguments can report and leave in one statement. Usage errors
// end with 2, while file problems found in main end with 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "velmora: %s\n%s", message.c_str(), Usage);
  return 2;
}

bool ParseSize(const std::string& text, int& width, int& height) {
  unsigned w = 0, h = 0;
  char x = 0, extra = 0;
  // Exactly three conversions must succeed. "540x960" gives 3, "540x" gives 2, and "540x960p"
  // gives 4 because the trailing letter lands in extra. The separator may be a small or a capital
  // x.
  if (std::sscanf(text.c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  // Checked while the values are still unsigned and before the outputs are written, so a refused
  // size leaves the caller's width and height as they were.
  if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Returns an exit code when the arguments end the program (help or an error), nothing to go on.
std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--frames") {
      if (!value(v)) return Fail("--frames needs a number");
      char* end = nullptr;
      errno = 0;
      long long n = std::strtoll(v.c_str(), &end, 10);
      if (*end != '\0' || n < 0 || errno == ERANGE) return Fail("--frames needs a whole number >= 0, not \"" + v + "\"");
      options.frames = n;
    } else if (arg == "--script") {
      if (!value(options.script)) return Fail("--script needs a file");
    } else if (arg == "--screenshot") {
      if (!value(options.screenshot)) return Fail("--screenshot needs a file");
    } else if (arg == "--size") {
      if (!value(v) || !ParseSize(v, options.width, options.height)) {
        return Fail("--size needs WxH, each from 16 to 8192 pixels, for example 540x960");
      }
    } else if (arg == "--data-dir") {
      if (!value(options.dataDir)) return Fail("--data-dir needs a directory");
    } else if (arg == "--stage") {
      if (!value(options.stageFile)) return Fail("--stage needs a level file");
    } else if (arg == "--level") {
      if (!value(v)) return Fail("--level needs a number");
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (*end != '\0' || n < 1 || n > 1000000) return Fail("--level needs a whole number >= 1, not \"" + v + "\"");
      options.level = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!value(v)) return Fail("--seed needs a number");
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || v[0] == '-' || *end != '\0' || errno == ERANGE) {
        return Fail("--seed needs a whole number >= 0, not \"" + v + "\"");
      }
      options.seed = n;
    } else if (arg == "--sdk-profile") {
      if (!value(options.sdkProfile)) return Fail("--sdk-profile needs a file");
    } else {
      return Fail("unknown option \"" + arg + "\"");
    }
  }
  if (options.level && options.stageFile.empty()) return Fail("--level goes with --stage");
  if (options.demo && !options.stageFile.empty()) return Fail("--demo and --stage each run a scene of their own; give one");
  return std::nullopt;
}

// True when a window can be shown: an X or Wayland display, or a video driver the user picked on purpose.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// True when path can be written (its folder exists and takes the file); an existing file is left as it is.
bool CanWrite(const std::string& path, std::string& why) {
  std::error_code ec;
  // Remembered before the probe, because opening the file for append creates it when it is
  // missing.
  const bool existed = std::filesystem::exists(path, ec);
  if (existed && std::filesystem::is_directory(path, ec)) {
    why = "it is a directory";
    return false;
  }
  // Append mode tests for write access without cutting off what an existing file holds.
  std::FILE* probe = std::fopen(path.c_str(), "ab");
  if (probe == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  std::fclose(probe);
  // Only a file the probe itself created is removed, so a run that stops early leaves no empty
  // picture behind.
  if (!existed) std::filesystem::remove(path, ec);
  return true;
}

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so one byte of the buffer is kept free for the one written
  // below. On failure the result is an empty string.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  buffer[n] = '\0';
  return std::filesystem::path(buffer).parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<int> exitCode = ParseArguments(argc, argv, options)) return *exitCode;
  if (!options.sdkProfile.empty() && !std::filesystem::is_regular_file(options.sdkProfile)) {
    std::fprintf(stderr, "velmora: SDK profile \"%s\" %s\n", options.sdkProfile.c_str(),
                 std::filesystem::is_directory(options.sdkProfile) ? "is a directory" : "does not exist");
    return 1;
  }
  if (!options.sdkProfile.empty()) {
    // A profile the stand-in cannot read would only show up in game as a failed SDK start.
    Velmora::Sdk::EmulatorProfile profile;
    std::string error;
    if (!Velmora::Sdk::EmulatorProfile::TryLoadFile(options.sdkProfile, profile, error)) {
      std::fprintf(stderr, "velmora: SDK profile refused: %s\n", error.c_str());
      return 1;
    }
  }
  if (!options.dataDir.empty()) {
    std::string why;
    if (!Velmora::UsableDataDirectory(options.dataDir, why)) {
      std::fprintf(stderr, "velmora: cannot use the data directory \"%s\": %s\n", options.dataDir.c_str(), why.c_str());
      return 1;
    }
  }
  std::vector<Kiln::ScriptedInputSource::Command> script;
  if (!options.script.empty()) {
    std::string error;
    if (!Kiln::ScriptedInputSource::TryLoadFile(options.script, script, error)) {
      std::fprintf(stderr, "velmora: %s\n", error.c_str());
      return 1;
    }
  }
  if (!options.script.empty() && !options.headless) {
    std::fprintf(stderr, "velmora: --script is played headless only; it is ignored while a window is open\n");
  }
  if (!options.screenshot.empty()) {
    std::string why;
    if (!CanWrite(options.screenshot, why)) {
      std::fprintf(stderr, "velmora: cannot write the screenshot \"%s\": %s\n", options.screenshot.c_str(), why.c_str());
      return 1;
    }
  }
  if (!options.headless && !HasDisplay()) {
    // Without a display SDL would open an invisible offscreen window that nobody can close.
    std::fprintf(stderr, "velmora: no display (DISPLAY and WAYLAND_DISPLAY are unset); running headless instead\n");
    options.headless = true;
  }
  Kiln::Application::SetExecutableDirectory(ExecutableDirectory());
  Velmora::RuntimeOptions runtimeOptions;
  runtimeOptions.headless = options.headless;
  runtimeOptions.width = options.width;
  runtimeOptions.height = options.height;
  runtimeOptions.dataDir = options.dataDir;
  runtimeOptions.sdkProfile = options.sdkProfile;
  runtimeOptions.script = script;
  runtimeOptions.seed = options.seed;
  // Taken from the last frame when the run ends, in a window (which plays no script) and headless alike.
  runtimeOptions.screenshotOnExit = options.screenshot;
  long long frames = options.frames.value_or(options.headless && script.empty() ? 120 : -1);

  if (!options.stageFile.empty()) return Velmora::StageRunner::Run(options.stageFile, options.level.value_or(1), runtimeOptions, frames);
  if (options.demo) {
    int64_t ran = Velmora::DemoScene::Run(runtimeOptions, frames);
    std::printf("Demo finished: %lld frames\n", static_cast<long long>(ran));
    return 0;
  }
  Velmora::GameScene::Run(runtimeOptions, frames);
  return 0;
}
