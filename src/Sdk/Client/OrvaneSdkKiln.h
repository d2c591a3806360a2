#pragma once
// The one place the game talks to the platform-side host SDK. A static facade: it creates the native bridge
// object, forwards each call to the same-named native operation, turns native callbacks (which arrive on SDK
// threads) into main-thread work through KilnMainThreadDispatcher, and fans SDK events out to handlers.
//
// Threading: every operation is for the main thread. Handlers are registered lock-free (the list is replaced
// with a compare-and-swap) and run on the main thread, outside any lock. Errors of the native calls reach the
// caller, except where an operation says otherwise.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Sdk/Client/SdkEventHandler.h"

namespace OrvaneSDK {

class INativeHostSdk;
class OrvaneSdkSnapshotProvider;
class StoreCatalogProxy;

class OrvaneSdkKiln {
 public:
  // Completion of a store catalog request: receives the result JSON text on the main thread.
  using StoreCatalogCompleted = std::function<void(const std::string& resultJson)>;

  // The native class the bridge object is made of.
  static constexpr const char* BridgeClass = "com.orvane.sdk.kiln.OrvaneSdkKilnBridge";
  // The catalog answer given when no bridge exists or the request could not be handed over.
  static constexpr const char* StoreCatalogNotReadyJson =
      "{\"httpStatus\":0,\"code\":-1,\"message\":\"sdk not initialized\",\"data\":{},\"error_code\":\"SDK_NOT_READY\"}";

  // Registers handler for every SDK event (the same handler may be added twice). Any thread.
  static void AddOnEvent(const SdkEventHandler& handler);
  // Removes the first handler with the same target and method. Any thread.
  static void RemoveOnEvent(const SdkEventHandler& handler);
  // Number of registered handlers.
  static size_t HandlerCount();

  // Binds the dispatcher, creates the bridge (once), attaches a new event listener and initializes the native
  // side with the host configuration text. True at once when already initialized. Never raises: a call from a
  // thread other than the bound main thread gives false; any other failure logs "[OrvaneSDK] init failed: ...",
  // delivers one OnInitResult failure event ({"ok":false,"errorCode":"CONFIG_INVALID"}) on this thread and
  // gives false.
  static bool Initialize(const std::string& configJson);
  // True after a successful Initialize and before ResetForColdStart.
  static bool IsInitialized();
  // True while a native bridge object is held.
  static bool HasBridge();

  // Forwarding operations: without a bridge each does nothing and answers its default (false, "" or "{}").
  static bool InstallBuiltinUi();
  static void Bootstrap();
  static void LoginInteractive();
  static void AcceptLegalDocuments();
  static bool IsSignedIn();
  // The signed-in user's id ("" when none).
  static std::string GetUserId();
  static std::string GetDisplayName();
  static void StartPurchase(const std::string& productId);
  // False without a bridge or when not initialized.
  static bool StartConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId);
  static void RegisterConsumableProducts(const std::string& productsJson);
  static bool CanUsePayments();
  static std::string GetLocalizedProductPrice(const std::string& productId);
  static void FinishPurchase(const std::string& transactionKey, bool localHandled);
  // Hands the native side a new SnapshotProxy around provider (shared ownership).
  static void SetSnapshotProvider(std::shared_ptr<OrvaneSdkSnapshotProvider> provider);
  static void MarkCloudDirty(const std::string& reason);
  static void SaveCloudNow(const std::string& reason);
  static bool CheckpointCloudLocal();
  // The native side's cached cloud snapshot ("{}" when none).
  static std::string GetCachedRemoteSnapshot();
  static void RedeemCode(const std::string& code);
  static void TrackEvent(const std::string& name, const std::string& propertiesJson);
  static void FlushTelemetry();
  static bool SignOut();
  // Errors are logged ("[OrvaneSDK] signOutAndRestart failed: ...") and give false.
  static bool SignOutAndRestart();
  // Errors are logged ("[OrvaneSDK] restartApplication failed: ...") and give false.
  static bool RestartApplication();
  static void RequestBootstrapExit(const std::string& reason);
  static void OnHostResume();
  static void OnHostPause();
  static void OnHostStop();
  static void OnHostDestroy();

  // Forgets the bridge and the initialized flag; handlers and pending catalog requests stay. The next
  // Initialize creates a new bridge object.
  static void ResetForColdStart();

  // Asks the native side for the store catalog. completed (may be null) always runs later on the main thread,
  // never inside this call: with the native answer, or with StoreCatalogNotReadyJson when there is no bridge
  // or the request failed (logged as "[OrvaneSDK] requestStoreCatalog failed: ...").
  static void RequestStoreCatalog(StoreCatalogCompleted completed);
  // Catalog requests handed to the native side and not yet answered.
  static size_t PendingStoreCatalogRequests();

  // Drops handlers, pending catalog requests, the bridge and the initialized flag. Tests only.
  static void ResetForTests();

 private:
  friend class KilnEventProxy;
  friend class StoreCatalogProxy;

  // Calls every handler in registration order; a handler's error is logged and the others still run.
  static void Emit(const std::string& eventName, const std::string& payloadJson);
  // Takes proxy off the pending list; false when it was no longer there.
  static bool RemoveStoreCatalogProxy(const StoreCatalogProxy* proxy);
};

}  // namespace OrvaneSDK
