#include "App/AppRuntime.h"
#include "App/HostPlatform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Engine/Input/Input.h"
#include "Engine/Input/SdlPlatformSource.h"
#include "Engine/Log.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/SdlTextInput.h"
#include "Framework/UI/TextInputQueue.h"
#include "Game/GameRandom.h"
#include "Sdk/Emulator/HostSdkEmulator.h"
#include "Base/HostAtomicFileStore.h"

namespace Velmora {

namespace {

// True when the machine can play sound: a sound server's socket, or at least one ALSA card. Without either,
// probing the drivers only prints their errors.
bool HasSoundOutput() {
  std::error_code ec;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    for (const char* socket : {"pulse/native", "pipewire-0"}) {
      if (std::filesystem::exists(std::filesystem::path(runtime) / socket, ec)) return true;
    }
  }
  if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server != '\0') return true;
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  if (!cards || !std::getline(cards, first)) return false;
  return first.find("no soundcards") == std::string::npos;
}

}  // namespace

AppRuntime::AppRuntime(const RuntimeOptions& options) : headless(options.headless) {
  // Preferences and every other engine file go through the crash-safe store from the first write on.
  Velmora::Sdk::InstallHostAtomicFileStore();
  // A headless run has no one listening: unless told otherwise, mix into the silent driver rather than probe
  // the machine's sound cards (which fills the console with driver errors on servers).
  if (options.headless || !HasSoundOutput()) ::setenv("SDL_AUDIODRIVER", "dummy", 0);

  Kiln::AppOptions appOptions;
  appOptions.headless = options.headless;
  appOptions.width = options.width;
  appOptions.height = options.height;
  appOptions.dataDirectory = options.dataDir;
  app = std::make_unique<Kiln::App>(appOptions);
  render = std::make_unique<Kiln::RenderSystem>(*app);

  if (!headless) {
    std::string error;
    if (render->OpenWindow(options.width, options.height, error)) {
      app->SetPlatformSource(std::make_unique<Kiln::SdlPlatformSource>(options.width, options.height));
      Brindle::SdlTextInput::Install();
    } else {
      // No display: the same run goes on headless, on a fresh app whose frames the fixed delta drives.
      Kiln::Log::Error("[Velmora] cannot open a window (" + error + "); running headless instead.");
      headless = true;
      render.reset();
      app.reset();
      appOptions.headless = true;
      app = std::make_unique<Kiln::App>(appOptions);
      render = std::make_unique<Kiln::RenderSystem>(*app);
    }
  }
  if (headless) {
    app->SetPlatformSource(
        std::make_unique<Kiln::ScriptedInputSource>(options.script, appOptions.fixedDeltaSeconds));
  }
  // A script's typed text goes to the focused text field, as the keyboard's does in a window.
  Kiln::Input::SetTextHandler([](const std::string& utf8) { Brindle::TextInputQueue::PushText(utf8); });
  if (options.seed) Velmora::GameRandom::Seed(*options.seed);
  // The UI screen is the app's output size, and follows it when the window is resized: no size is pinned.
  Brindle::Screen::ResetStatic();
  app->SetExitScreenshot(options.screenshotOnExit);
  // UI canvases draw over the world, above every other screen layer added later with a lower order.
  canvasLayer = render->AddScreenLayer(1000, [](Kiln::Renderer& renderer) { Brindle::Canvas::DrawAll(renderer); });

  // The host SDK stand-in reads its behaviour profile and keeps its state beside the player's data.
  Velmora::Sdk::HostSdkEmulator::ConfigureDefaults(options.sdkProfile, options.dataDir);
  // Its built-in screens show in the window; a restart it asks for reboots the session in process.
  HostPlatform::Install(!headless);
}

AppRuntime::~AppRuntime() {
  // Objects go first (their renderers unregister), then the renderer, then the app itself.
  if (app) app->Shutdown();
  Kiln::Input::SetTextHandler(nullptr);
  HostPlatform::Uninstall();
  if (!headless) Brindle::SdlTextInput::Uninstall();
  if (render) render->RemoveScreenLayer(canvasLayer);
  render.reset();
  app.reset();
}

int64_t AppRuntime::Run(int64_t maxFrames) { return app->Run(maxFrames); }

}  // namespace Velmora
