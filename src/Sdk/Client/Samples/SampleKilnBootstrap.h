#pragma once
// A self-contained example integration of the SDK client: loads the host configuration, initializes the SDK,
// registers a snapshot provider over the preference store, grants coins from verified purchases exactly once,
// keeps the store catalog's consumables registered, and forwards application pause and quit to the SDK.
// The game itself uses the host layer (Velmora::Sdk) instead. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Engine/Component.h"

namespace OrvaneSDK::Samples {

class SampleSnapshotProvider;

class SampleKilnBootstrap final : public Kiln::Component {
 public:
  // Seconds the configuration read may take before the bootstrap is aborted.
  static constexpr double ConfigLoadTimeoutSeconds = 5;
  // Preference key of the last accepted remote store catalog.
  static constexpr const char* StoreCatalogCacheKey = "OrvaneSDK.StoreCatalog.Success";
  // The host configuration file under the shipped assets folder.
  static constexpr const char* ConfigRelativePath = "config/orsdk_direct_config.json";

  // Registers the consumable products of a store catalog with the SDK ("" counts as no products). False,
  // registering nothing, when an entry lacks productId or productKind or has an unknown kind.
  static bool RegisterConsumableProductsFromCatalog(const std::string& catalogJson);
  // Registers consumables from the remote catalog when it is one (and caches it), else from the cached one,
  // else from localFallbackJson, else from an empty catalog. Returns the registration's result.
  static bool ApplyStoreCatalogSnapshot(const std::string& remoteJson, const std::string& localFallbackJson);

  // Signs out and lets the SDK restart the app; when the SDK cannot, and the player is signed out, starts over
  // in process (handler removed, facade reset, configuration loaded again).
  void RequestLogout();

  // The provider made at initialize (nullptr before).
  SampleSnapshotProvider* Provider() const { return provider.get(); }
  // The configuration path in use.
  const std::string& ConfigPath() const { return configPath; }
  // Purchases finished by this component since it was created (the sample front end waits for them).
  int FinishedPurchases() const { return finishedPurchases; }
  // True once initialization succeeded.
  bool IsInitialized() const { return initialized; }
  // True once the bootstrap gave up (configuration unreadable or late, initialization refused); the reason
  // has been logged.
  bool HasFailed() const { return failed; }

  // Binds the dispatcher and starts the configuration load.
  void Awake() override;
  // Removes the event handler.
  void OnDestroy() override;
  // Losing focus pauses the SDK.
  void OnApplicationFocus(bool hasFocus) override;
  // Going to the background pauses and stops the SDK; coming back resumes it.
  void OnApplicationPause(bool paused) override;
  // Quitting pauses, stops and destroys the SDK.
  void OnApplicationQuit() override;

 private:
  Kiln::Routine LoadConfiguration();
  void StartConfigurationLoad();
  void InitializeWith(const std::string& configJson);
  void HandleEvent(const std::string& eventName, const std::string& payloadJson);
  void HandlePurchase(const std::string& eventName, const std::string& payloadJson);

  std::shared_ptr<SampleSnapshotProvider> provider;
  std::string configPath;
  std::set<std::string> processedGrantKeys;
  int finishedPurchases = 0;
  bool initialized = false;
  bool failed = false;
};

}  // namespace OrvaneSDK::Samples
