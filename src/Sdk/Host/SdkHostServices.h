#pragma once
// What the host boot asks of the services around it: the purchase, gift-code and store catalog services,
// the host save store and its snapshot provider, and the store and gift-code screens. The boot calls only
// these, so the order of its steps reads in one place and each service answers for its own part here.
// Main thread only.

#include <cstdint>
#include <string>

namespace Kiln {
class Component;
}

namespace Velmora::Sdk {

class SdkHostServices {
 public:
  // The host save store: a new session forgets the last one's snapshot flags.
  static void ResetSaveStoreSession();
  // The save file on disk holds progress worth keeping (may raise; the boot counts that as none).
  static bool HasPersistedLocalProgress();
  // Installs the factory SdkBridge::SetSnapshotProvider() uses for the session's snapshot provider.
  static void InstallSnapshotProviderFactory();

  // The store catalog: set up for the session (routines run on runner), prefetch, reset, store resumed.
  static void InitializeCatalog(Kiln::Component& runner, int32_t generation);
  static void PrefetchCatalog();
  static void ResetCatalog();
  static void SetCatalogSessionGeneration(int32_t generation);
  static void OnStoreResumed();
  static bool IsStoreScreenDisplayed();

  // Purchases and gift codes.
  static void ResetPurchases();
  static void HandlePurchaseEvent(const std::string& eventName, const std::string& payloadJson);
  static void ResetRedeems();
  static void RecoverRedeemReceipts();
  static void HandleRedeemEvent(const std::string& eventName, const std::string& payloadJson);
  static void CloseGiftCodePanel();
};

}  // namespace Velmora::Sdk
