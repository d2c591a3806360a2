#include "Sdk/Host/HostSaveStore.h"

#include <exception>
#include <string>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Save/SaveController.h"
#include "Sdk/Host/HostSdkSave.h"

namespace Velmora::Sdk {

std::shared_ptr<HostSdkSave> HostSaveStore::State() {
  if (!SaveController::HasSave()) return nullptr;
  try {
    std::shared_ptr<HostSdkSave> state = SaveController::GetSaveObject<HostSdkSave>(HostSdkSave::SaveKey);
    if (state) state->MigrateLegacy();
    return state;
  } catch (const std::exception& failure) {
    Kiln::Log::Error(std::string("[Velmora][SDK] host state save is unavailable: ") + Kiln::ErrorTypeName(failure));
    return nullptr;
  }
}

}  // namespace Velmora::Sdk
