#include "App/HostPlatform.h"

#include <atomic>
#include <string>

#include "App/EmulatorScreens.h"
#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Sdk/Emulator/HostSdkEmulator.h"
#include "Sdk/Host/SdkHost.h"

namespace Velmora {

namespace {

std::atomic<bool> restartRequested{false};

// Carries a restart the SDK asked for (on its own thread) over to the main thread.
class RestartDriver final : public Kiln::Component {
 public:
  void Update() override {
    if (!restartRequested.exchange(false)) return;
    Sdk::SdkHost* host = Sdk::SdkHost::Instance();
    if (host == nullptr) {
      Kiln::Log::Warning("[Velmora] restart requested without a host session; ignored.");
      return;
    }
    Kiln::Log::Info("[Velmora] restarting the game in process.");
    host->RebootInProcess();
  }
};

Kiln::ObjectPtr<Kiln::GameObject> driverObject;

}  // namespace

void HostPlatform::Install(bool windowed) {
  restartRequested = false;
  if (!driverObject) {
    Kiln::GameObject* object = Kiln::GameObject::Create("[Host Platform]");
    Kiln::DontDestroyOnLoad(object);
    object->SetHidden(true);
    object->AddComponent<RestartDriver>();
    driverObject = object;
  }
  Sdk::HostSdkEmulator::ConfigureDefaultRestartHandler([](const std::string&) { restartRequested = true; });
  if (windowed) EmulatorScreens::Install();
}

void HostPlatform::Uninstall() {
  Sdk::HostSdkEmulator::ConfigureDefaultRestartHandler(nullptr);
  EmulatorScreens::Uninstall();
  if (Kiln::GameObject* object = driverObject.Get()) Kiln::Destroy(object);
  driverObject = nullptr;
  restartRequested = false;
}

}  // namespace Velmora
