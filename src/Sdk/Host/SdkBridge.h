#pragma once
// The game's only door to the SDK client facade (OrvaneSdkKiln). A static class that forwards calls, refuses
// work before a successful Initialize and with empty keys or codes, keeps the game's own "initialized" flag,
// and re-publishes SDK events to game code through Event.
//
// Threading: every operation is for the main thread, except Event's add and remove, which are lock-free
// (compare-and-swap of the whole subscriber list) and may be called from any thread. Errors of the facade or
// the native side reach the caller, except where the facade catches them.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Sdk/Client/SdkEventHandler.h"

namespace OrvaneSDK {
class OrvaneSdkSnapshotProvider;
}

namespace Velmora::Sdk {

class SdkBridge {
 public:
  // A subscriber to SDK events: (event name, payload JSON text); equal when target and method are equal.
  using EventHandler = OrvaneSDK::SdkEventHandler;
  // Makes the host's snapshot provider for a session.
  using SnapshotProviderFactory = std::function<std::shared_ptr<OrvaneSDK::OrvaneSdkSnapshotProvider>()>;
  // Receives the store catalog answer on the main thread.
  using StoreCatalogCompleted = std::function<void(const std::string& resultJson)>;

  // The host configuration file under the shipped assets folder.
  static constexpr const char* ConfigRelativePath = "config/orsdk_direct_config.json";
  // The catalog answer of a build in which the SDK runtime cannot run.
  static constexpr const char* StoreCatalogUnavailableJson =
      "{\"httpStatus\":0,\"code\":-1,\"message\":\"sdk not available on this platform\",\"data\":{},"
      "\"error_code\":\"SDK_NOT_READY\"}";

  // True when the SDK runtime can run in this build (the device build, and the desktop build, whose native
  // side is the emulator behind the same seam).
  static bool CanRunRuntime();
  // True after Initialize returned true, until ResetForColdStart.
  static bool IsInitialized();

  // Adds a subscriber to Event. Any thread.
  static void AddEventHandler(const EventHandler& handler);
  // Removes the first subscriber equal to handler. Any thread.
  static void RemoveEventHandler(const EventHandler& handler);
  // Number of subscribers to Event.
  static size_t EventHandlerCount();

  // Registers this class's dispatch handler with the facade once.
  static void Subscribe();
  // Removes the dispatch handler if it was registered.
  static void Unsubscribe();
  // True while the dispatch handler is registered.
  static bool IsSubscribed();
  // Calls Event's subscribers in order; the first that raises ends this event's dispatch and is logged with
  // its error type name only. Runs on the main thread (the facade delivers events there).
  static void Dispatch(const std::string& eventName, const std::string& payloadJson);

  // Binds the main-thread dispatcher to the calling thread.
  static void EnsureDispatcher();
  // False for an empty text (IsInitialized unchanged); otherwise IsInitialized becomes the facade's result.
  static bool Initialize(const std::string& configJson);

  // False without calling the facade when not initialized.
  static bool InstallBuiltinUi();
  // Installs the factory SetSnapshotProvider() uses (the host save store installs its provider's).
  static void SetSnapshotProviderFactory(SnapshotProviderFactory factory);
  // When initialized and a factory is installed: hands a new provider to the facade and returns true (the
  // call was made); otherwise false.
  static bool SetSnapshotProvider();
  // Nothing happens when not initialized.
  static void Bootstrap();
  static void LoginInteractive();
  static bool IsSignedIn();
  static bool CanUsePayments();
  static bool StartConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId);
  // The signed-in user's id ("" when none).
  static std::string GetUserId();
  // Ignored for an empty transaction key.
  static void FinishPurchase(const std::string& transactionKey, bool localHandled);
  static void MarkCloudDirty(const std::string& reason);
  static void SaveCloudNow(const std::string& reason);
  // Ignored for an empty code.
  static void RedeemCode(const std::string& code);
  static void TrackEvent(const std::string& name, const std::string& propertiesJson);
  static void FlushTelemetry();
  // completed always runs later on the main thread, never inside this call.
  static void RequestStoreCatalog(StoreCatalogCompleted completed);
  static bool SignOut();
  static bool RestartApplication();
  static void RequestBootstrapExit(const std::string& reason);
  // Resets the facade for a cold start, then clears IsInitialized.
  static void ResetForColdStart();
  static void OnHostResume();
  static void OnHostPause();
  static void OnHostStop();
  static void OnHostDestroy();

  // Clears the flags, the subscribers and the factory. Tests only.
  static void ResetForTests();
};

}  // namespace Velmora::Sdk
