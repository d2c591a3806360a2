#include "Sdk/Host/SdkHostServices.h"

#include <memory>

#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/RedeemService.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/HostSnapshotProvider.h"
#include "Sdk/Host/SdkBridge.h"
#include "Framework/UI/UIController.h"
#include "Framework/UI/UIPage.h"
#include "UI/Screens/GiftCodePanel.h"

// Each body is the service's own entry point, so the boot's steps read in one place while every service
// answers for its own part.

namespace Velmora::Sdk {

namespace {

constexpr const char* StorePageName = "UIStore";

}  // namespace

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
bool SdkHostServices::IsStoreScreenDisplayed() {
  // The store page is found by its name: the host layer does not reach into the screens' code.
  for (const Brindle::UIPage* page : Brindle::UIController::Pages()) {
    if (page->GetGameObject().Name() == StorePageName) return Brindle::UIController::IsDisplayed(page);
  }
  return false;
}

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
