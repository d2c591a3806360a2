#include "Progression/LivesSystemInitModule.h"

#include "Engine/Log.h"
#include "Progression/LivesSystem.h"

namespace Velmora {

std::unique_ptr<LivesSystemInitModule> LivesSystemInitModule::FromShippedAssets() {
  auto module = std::make_unique<LivesSystemInitModule>();
  auto data = std::make_shared<LivesData>();
  std::string error;
  if (LivesData::TryLoadShipped(*data, error)) module->livesData = std::move(data);
  else Kiln::Log::Error("Lives data cannot be loaded: " + error);
  return module;
}

void LivesSystemInitModule::CreateComponent(Brindle::Initializer&) { Run(); }

void LivesSystemInitModule::Run() const {
  if (!livesData) {
    Kiln::Log::Error("LivesData is not assigned in Project Init Settings");
    return;
  }
  LivesSystem::Init(*livesData);
}

}  // namespace Velmora
