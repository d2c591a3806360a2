#include "Sdk/Host/HostProgressSave.h"

#include <exception>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Save/SaveController.h"
#include "Sdk/Host/HostDiagnostics.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"

namespace Velmora::Sdk {

bool HostProgressCheckpoint::CommitCheckpoint(const std::string& reason) {
  return HostProgressSave::CommitCheckpoint(reason);
}

bool HostProgressSave::CommitCheckpoint(const std::string& reason) {
  if (!SaveController::HasSave()) return false;
  SaveController::MarkAsSaveIsRequired();
  std::string error;
  if (!SaveController::TrySaveImmediate(error)) {
    Kiln::Log::Error("[Velmora][SDK] checkpoint save failed (" + reason + "): " + error);
    return false;
  }
  // The result reports the local save alone: it is true even when the request is dropped because
  // the session is not ready.
  RequestBusinessSave(reason, true);
  return true;
}

void HostProgressSave::RequestBusinessSave(const std::string& reason, bool immediate) {
  if (!SdkHost::IsReady() || !SdkBridge::IsInitialized()) return;
  // The callers ask after their own work is durable (a grant, a checkpoint); a platform call that raises
  // must not cut short what they still have to do (finish the order, tell the player, free the store).
  try {
    if (immediate) SdkBridge::SaveCloudNow(reason);
    else SdkBridge::MarkCloudDirty(reason);
  } catch (const std::exception& failure) {
    Kiln::Log::Warning(std::string("[Velmora][SDK] cloud save request failed: ") + Kiln::ErrorTypeName(failure));
    return;
  }
  HostDiagnostics::SaveRequested(reason);
}

}  // namespace Velmora::Sdk
