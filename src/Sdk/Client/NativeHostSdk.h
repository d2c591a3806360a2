#pragma once
// The seam to the platform-side host SDK: one native object and the three callback interfaces the client
// implements. On Android a JNI implementation sits behind CreateNativeHostSdk; on desktop it makes the
// emulator. Only the SDK client facade (OrvaneSdkKiln) calls these.
//
// Threading: every callback (listener, snapshot provider, catalog callback) arrives on an SDK thread, never
// on the engine's main thread. Snapshot-provider calls may block up to 10 s and may fail by raising; the
// native side turns a raised error into a failed operation.

#include <memory>
#include <optional>
#include <string>

namespace OrvaneSDK {

// com.orvane.sdk.kiln.OrvaneSdkKilnBridge$KilnEventListener
class IKilnEventListener {
 public:
  virtual ~IKilnEventListener() = default;
  virtual void onKilnEvent(const std::string& event, const std::string& payloadJson) = 0;
};

// com.orvane.sdk.kiln.OrvaneSdkKilnBridge$KilnSnapshotProvider
class IKilnSnapshotProvider {
 public:
  virtual ~IKilnSnapshotProvider() = default;
  virtual std::string buildSnapshot() = 0;
  virtual std::string migrateSnapshot(const std::string& dataJson) = 0;
  virtual bool tryApplySnapshot(const std::string& expectedLocalJson, const std::string& dataJson) = 0;
  virtual void applySnapshot(const std::string& dataJson) = 0;
  virtual bool hasPersistableData(const std::string& dataJson) = 0;
};

// com.orvane.sdk.kiln.OrvaneSdkKilnBridge$KilnStoreCatalogCallback
class IKilnStoreCatalogCallback {
 public:
  virtual ~IKilnStoreCatalogCallback() = default;
  virtual void onStoreCatalogResult(const std::string& requestId, const std::string& resultJson) = 0;
};

// com.orvane.sdk.kiln.OrvaneSdkKilnBridge. Strings that the platform may return as null come back as
// std::nullopt; the facade reads them as its defaults ("" or "{}"). Listener, provider and callback pointers are
// shared: the native side keeps them alive as long as it may call them.
class INativeHostSdk {
 public:
  virtual ~INativeHostSdk() = default;

  virtual void attachKiln(std::shared_ptr<IKilnEventListener> listener) = 0;
  // activity is the platform's current activity handle (unused on desktop).
  virtual void initialize(void* activity, const std::string& configJson) = 0;
  virtual bool installBuiltinUi() = 0;
  virtual void bootstrap() = 0;
  virtual void loginInteractive() = 0;
  virtual void acceptLegalDocuments() = 0;

  virtual bool isSignedIn() = 0;
  virtual std::optional<std::string> getUserId() = 0;
  virtual std::optional<std::string> getDisplayName() = 0;

  virtual void startPurchase(const std::string& productId) = 0;
  virtual bool startConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId) = 0;
  virtual void registerConsumableProducts(const std::string& productsJson) = 0;
  virtual bool canUsePayments() = 0;
  virtual std::optional<std::string> getLocalizedProductPrice(const std::string& productId) = 0;
  virtual void finishPurchase(const std::string& transactionKey, bool localHandled) = 0;

  virtual void setSnapshotProvider(std::shared_ptr<IKilnSnapshotProvider> provider) = 0;
  virtual void markCloudDirty(const std::string& reason) = 0;
  virtual void saveCloudNow(const std::string& reason) = 0;
  virtual bool checkpointCloudLocal() = 0;
  virtual std::optional<std::string> getCachedRemoteSnapshot() = 0;

  virtual void redeemCode(const std::string& code) = 0;
  virtual void trackEvent(const std::string& name, const std::string& propertiesJson) = 0;
  virtual void flushTelemetry() = 0;

  virtual void requestStoreCatalog(const std::string& requestId,
                                   std::shared_ptr<IKilnStoreCatalogCallback> callback) = 0;

  virtual bool signOut() = 0;
  virtual bool signOutAndRestart() = 0;
  virtual bool restartApplication() = 0;
  virtual void requestBootstrapExit(const std::string& reason) = 0;
  virtual void onHostResume() = 0;
  virtual void onHostPause() = 0;
  virtual void onHostStop() = 0;
  virtual void onHostDestroy() = 0;
};

// The one factory the facade creates the native object through. Returns nullptr when the platform object
// cannot be made. Tests may replace the factory (nullptr restores the platform default).
using NativeHostSdkFactory = std::shared_ptr<INativeHostSdk> (*)();
std::shared_ptr<INativeHostSdk> CreateNativeHostSdk();
void SetNativeHostSdkFactory(NativeHostSdkFactory factory);

}  // namespace OrvaneSDK
