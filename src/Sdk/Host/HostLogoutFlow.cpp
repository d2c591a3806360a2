#include "Sdk/Host/HostLogoutFlow.h"

#include <exception>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"
#include "Sdk/Host/SdkHostErrorPanel.h"
#include "Sdk/Host/SdkToast.h"

namespace Velmora::Sdk {

void HostLogoutFlow::Begin() {
  if (IsRunning()) return;
  if (!SdkBridge::CanRunRuntime()) {
    SdkToast::ShowStartup(SdkToast::SignOutFailed);
    return;
  }
  running = true;
  bool signedOut = false;
  try {
    signedOut = SdkBridge::SignOut();
  } catch (const std::exception& failure) {
    // A sign-out the platform could not even run counts as refused; the flow must not stay "running" and
    // keep the player from ever signing out again in this process.
    Kiln::Log::Error(std::string("[Velmora][SDK] sign out failed: ") + Kiln::ErrorTypeName(failure));
  }
  if (!signedOut) {
    running = false;
    if (!SdkBridge::IsSignedIn()) {
      if (SdkHost* host = SdkHost::Instance()) host->RebootInProcess();
    } else {
      SdkToast::ShowStartup(SdkToast::SignOutFailed);
    }
    return;
  }
  if (SdkHost* host = SdkHost::Instance()) host->StopSession();
  std::string error;
  if (TryCleanup(error)) {
    Complete();
    return;
  }
  running = false;
  cleanupPending = true;
  Kiln::Log::Error("[Velmora][SDK] logout cleanup failed: " + error);
  SdkHostErrorPanel::Show(SdkToast::SignOutFailed, &HostLogoutFlow::RetryCleanup);
}

void HostLogoutFlow::RetryCleanup() {
  if (!cleanupPending) return;
  std::string error;
  if (TryCleanup(error)) {
    cleanupPending = false;
    Complete();
    return;
  }
  Kiln::Log::Error("[Velmora][SDK] logout cleanup retry failed: " + error);
  SdkHostErrorPanel::Show(SdkToast::SignOutFailed, &HostLogoutFlow::RetryCleanup);
}

// The save and its backup, then the binding, then the captured account; the first failure stops it.
bool HostLogoutFlow::TryCleanup(std::string& error) {
  // A retry starts here again, so the save is cleared a second time when only the binding failed.
  if (!HostSaveStore::ClearActiveAccountData(error)) return false;
  if (!HostOwnership::ClearBinding(error)) return false;
  AccountScope::Clear();
  return true;
}

void HostLogoutFlow::Complete() {
  // Reached straight from Begin, an accepted restart leaves running true, so no second sign-out
  // can start meanwhile.
  if (SdkBridge::RestartApplication()) return;
  running = false;
  if (SdkHost* host = SdkHost::Instance()) host->RebootInProcess();
}

}  // namespace Velmora::Sdk

KILN_STATIC_RESET("HostLogoutFlow", Kiln::ResetScope::Session, &Velmora::Sdk::HostLogoutFlow::UnloadStatic,
                  [] { return Kiln::ResetStateText(Velmora::Sdk::HostLogoutFlow::IsRunning()); })
