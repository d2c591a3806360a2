#include "Sdk/Host/SdkHostServices.h"

#include <memory>

#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/RedeemService.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/HostSnapshotProvider.h"
#include "Sdk/Host/SdkBridge.h"
#include "UI/Screens/GiftCodePanel.h"

// Each body is the service's own entry point. Services that have not joined the session yet answer with
// their neutral value here (nothing to reset, nothing to route), so the boot runs the same steps in the same
// order whether or not they are present.

namespace Velmora::Sdk {

void SdkHostServices::ResetSaveStoreSession() { HostSaveStore::ResetSession(); }

bool SdkHostServices::HasPersistedLocalProgress() { return HostSaveStore::HasPersistedLocalProgress(); }

void SdkHostServices::InstallSnapshotProviderFactory() {
  SdkBridge::SetSnapshotProviderFactory([] { return std::make_shared<HostSnapshotProvider>(); });
}

void SdkHostServices::InitializeCatalog(Kiln::Component& runner, int32_t generation) {
  StoreCatalogService::Initialize(&runner, generation);
}
void SdkHostServices::PrefetchCatalog() { StoreCatalogService::Prefetch(); }
void SdkHostServices::ResetCatalog() { StoreCatalogService::Reset(); }
void SdkHostServices::SetCatalogSessionGeneration(int32_t generation) { StoreCatalogService::SetGeneration(generation); }
void SdkHostServices::OnStoreResumed() { StoreCatalogService::OnStoreResumed(); }
bool SdkHostServices::IsStoreScreenDisplayed() { return false; }

void SdkHostServices::ResetPurchases() { PurchaseService::Reset(); }
void SdkHostServices::HandlePurchaseEvent(const std::string& eventName, const std::string& payloadJson) {
  PurchaseService::HandleEvent(eventName, payloadJson);
}
void SdkHostServices::ResetRedeems() { RedeemService::Reset(); }
void SdkHostServices::RecoverRedeemReceipts() { RedeemService::RecoverReceipts(); }
void SdkHostServices::HandleRedeemEvent(const std::string& eventName, const std::string& payloadJson) {
  RedeemService::HandleEvent(eventName, payloadJson);
}
void SdkHostServices::CloseGiftCodePanel() { GiftCodePanel::CloseCurrent(); }

}  // namespace Velmora::Sdk
