#include "Progression/LivesSystemInitModule.h"

#include <string>

#include "Engine/Log.h"
#include "Progression/LivesSystem.h"

namespace Velmora {

LivesSystemInitModule LivesSystemInitModule::FromShippedAssets() {
  LivesSystemInitModule module;
  auto data = std::make_shared<LivesData>();
  std::string error;
  if (LivesData::TryLoadShipped(*data, error)) module.livesData = std::move(data);
  else Kiln::Log::Error("Lives data cannot be loaded: " + error);
  return module;
}

void LivesSystemInitModule::CreateComponent() const {
  if (!livesData) {
    Kiln::Log::Error("LivesData is not assigned in Project Init Settings");
    return;
  }
  LivesSystem::Init(*livesData);
}

}  // namespace Velmora
