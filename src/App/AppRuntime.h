#pragma once
// Everything a velmora run needs around its scene: the engine app (windowed or headless), the renderer with the
// UI canvases drawn over the world, the platform input (SDL events in a window, a script when headless), the
// crash-safe file store for the engine's preferences, and the host SDK stand-in's defaults. The UI screen
// follows the app's size, so a resized window keeps drawing and UI hit-testing aligned. The game, the demo
// and the single-stage runner all start from one of these so that they behave the same way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/App.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Render/RenderSystem.h"

namespace Velmora {

struct RuntimeOptions {
  bool headless = false;
  int width = 540;
  int height = 960;
  std::string dataDir;
  std::string sdkProfile;
  // Script commands played when headless (taps, waits, screenshots); ignored in a window.
  std::vector<Kiln::ScriptedInputSource::Command> script;
  // PNG file of the last frame, written when the run ends (window closed, frame limit, script done); "" none.
  std::string screenshotOnExit;
  // Seed of the game's random source (level draw, plank swing); none: seeded from the system.
  std::optional<uint64_t> seed;
};

class AppRuntime {
 public:
  // Builds the app and the render system. In a window a failure to open it is logged and the run goes on
  // headless (WindowFailed() tells).
  explicit AppRuntime(const RuntimeOptions& options);
  ~AppRuntime();
  AppRuntime(const AppRuntime&) = delete;
  AppRuntime& operator=(const AppRuntime&) = delete;

  Kiln::App& GetApp() { return *app; }
  Kiln::RenderSystem& GetRender() { return *render; }
  bool Headless() const { return headless; }

  // Runs frames until quit, or until maxFrames (-1: no limit). Returns the number of frames stepped.
  int64_t Run(int64_t maxFrames);

 private:
  bool headless;
  std::unique_ptr<Kiln::App> app;
  std::unique_ptr<Kiln::RenderSystem> render;
  int canvasLayer = 0;
};

}  // namespace Velmora
