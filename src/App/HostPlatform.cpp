#include "App/HostPlatform.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <string>

#include "App/EmulatorScreens.h"
#include "Engine/Application.h"
#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Emulator/HostSdkEmulator.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"

namespace Velmora {

namespace {

std::atomic<bool> restartRequested{false};
bool pacedWhileHeld = false;

// Carries a restart the SDK asked for (on its own thread) over to the main thread. Headless, it also keeps
// frames at the phone's pace while the host holds the game: the platform answers in real time, and a run
// stepped faster would spend its frames (and a script's waits) before the game even starts.
class PlatformDriver final : public Kiln::Component {
 public:
  void Update() override {
    PaceWhileHeld();
    CarryOutRestart();
  }

 private:
  void PaceWhileHeld() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    Sdk::SdkHost* host = Sdk::SdkHost::Instance();
    if (pacedWhileHeld && host != nullptr && host->IsGameStartGated() && lastFrame != Clock::time_point{}) {
      const Clock::time_point due = lastFrame + std::chrono::microseconds(1000000 / 60);
      if (now < due) std::this_thread::sleep_until(due);
    }
    lastFrame = Clock::now();
  }

  void CarryOutRestart() {
    if (!restartRequested.exchange(false)) return;
    Sdk::SdkHost* host = Sdk::SdkHost::Instance();
    if (host == nullptr) {
      Kiln::Log::Warning("[Velmora] restart requested without a host session; ignored.");
      return;
    }
    Kiln::Log::Info("[Velmora] restarting the game in process.");
    host->RebootInProcess();
  }

  std::chrono::steady_clock::time_point lastFrame;
};

Kiln::ObjectPtr<Kiln::GameObject> driverObject;
int quitListener = 0;

// On quit the host has already told the SDK (pause, stop, destroy). Give the SDK a moment to finish what that
// started, then let it go while the engine still runs, so nothing it sends afterwards finds the game gone.
// The main loop has stopped by now, so the queue is drained here meanwhile: an SDK thread waiting for the main
// thread (a cloud snapshot asked during start-up) is answered instead of holding the quit for its time limit.
void ReleaseSdkOnQuit() {
  if (std::shared_ptr<Sdk::HostSdkEmulator> emulator = Sdk::HostSdkEmulator::Active()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!emulator->WaitIdle(1) && std::chrono::steady_clock::now() < until) {
      OrvaneSDK::KilnMainThreadDispatcher::Drain();
    }
  }
  Sdk::SdkBridge::ResetForColdStart();
}

}  // namespace

void HostPlatform::Install(bool windowed) {
  restartRequested = false;
  pacedWhileHeld = !windowed;
  if (!driverObject) {
    Kiln::GameObject* object = Kiln::GameObject::Create("[Host Platform]");
    Kiln::DontDestroyOnLoad(object);
    object->SetHidden(true);
    object->AddComponent<PlatformDriver>();
    driverObject = object;
  }
  Sdk::HostSdkEmulator::ConfigureDefaultRestartHandler([](const std::string&) { restartRequested = true; });
  if (quitListener == 0) quitListener = Kiln::Application::AddQuitListener(&ReleaseSdkOnQuit);
  // Headless too: a profile that asks for a person (interactive sign-in, manual terms or purchase
  // confirmation) shows its card for a script to tap, instead of holding the run at the loading screen.
  EmulatorScreens::Install();
}

void HostPlatform::SetHeldPacing(bool value) { pacedWhileHeld = value; }

void HostPlatform::Uninstall() {
  Sdk::HostSdkEmulator::ConfigureDefaultRestartHandler(nullptr);
  if (quitListener != 0) Kiln::Application::RemoveListener(quitListener);
  quitListener = 0;
  EmulatorScreens::Uninstall();
  if (Kiln::GameObject* object = driverObject.Get()) Kiln::Destroy(object);
  driverObject = nullptr;
  restartRequested = false;
}

}  // namespace Velmora
