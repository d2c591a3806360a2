/*
 * Passes game calls to the OrvaneSdkKiln facade and brings its events back. Subscribe registers
 * Dispatch with the facade, and Dispatch fans each event out to the handlers held by Event().
 * Initialize sets the flag that InstallBuiltinUi, SetSnapshotProvider and Bootstrap check; most
 * other calls are forwarded without looking at it. SetSnapshotProvider also needs a factory
 * installed beforehand.
 */
#include "Sdk/Host/SdkBridge.h"

#include <utility>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Base/HandlerList.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"
#include "Sdk/Client/OrvaneSdkSnapshotProvider.h"
#include "Engine/StaticReset.h"

namespace Velmora::Sdk {
namespace {

using OrvaneSDK::OrvaneSdkKiln;

// A function-local static is built on first use, so a handler added during another file's static
// initialization already finds the list.
HandlerList<SdkBridge::EventHandler>& Event() {
  static HandlerList<SdkBridge::EventHandler> event;
  return event;
}

// Main-thread flags.
bool isInitialized = false;
// Guards against double registration, which would deliver each event to Dispatch twice.
bool subscribed = false;
SdkBridge::SnapshotProviderFactory snapshotProviderFactory;

// Builds a new handler on each call. Handlers compare by target and method, so the one passed to
// RemoveOnEvent still matches the one given to AddOnEvent.
SdkBridge::EventHandler DispatchHandler() { return SdkBridge::EventHandler(&SdkBridge::Dispatch); }

}  // namespace

bool SdkBridge::CanRunRuntime() { return true; }

bool SdkBridge::IsInitialized() { return isInitialized; }

void SdkBridge::AddEventHandler(const EventHandler& handler) { Event().Add(handler); }

void SdkBridge::RemoveEventHandler(const EventHandler& handler) { Event().Remove(handler); }

size_t SdkBridge::EventHandlerCount() { return Event().Snapshot()->size(); }

void SdkBridge::Subscribe() {
  if (subscribed) return;
  OrvaneSdkKiln::AddOnEvent(DispatchHandler());
  // Set only after the facade call returns, so if that call throws, Subscribe can be tried again.
  subscribed = true;
}

void SdkBridge::Unsubscribe() {
  if (!subscribed) return;
  OrvaneSdkKiln::RemoveOnEvent(DispatchHandler());
  subscribed = false;
}

bool SdkBridge::IsSubscribed() { return subscribed; }

void SdkBridge::Dispatch(const std::string& eventName, const std::string& payloadJson) {
  if (Event().Empty()) return;
  // The loop runs over this snapshot, so a handler added or removed while it runs affects the next
  // event, not this one.
  const auto subscribers = Event().Snapshot();
  for (const EventHandler& handler : *subscribers) {
    try {
      handler(eventName, payloadJson);
    } catch (const std::exception& e) {
      // Type name only: a subscriber's message may carry keys or codes.
      Kiln::Log::Error(std::string("[Velmora][SDK] event handler failed: ") + Kiln::ErrorTypeName(e));
      // With handlers A, B and C, a throw in B means A has run and C misses this event; the next
      // event starts again at A.
      return;
    } catch (...) {
      Kiln::Log::Error("[Velmora][SDK] event handler failed: Exception");
      return;
    }
  }
}

void SdkBridge::EnsureDispatcher() { OrvaneSDK::KilnMainThreadDispatcher::EnsureExists(); }

bool SdkBridge::Initialize(const std::string& configJson) {
  if (configJson.empty()) return false;
  // A later attempt that returns false also clears a flag set by an earlier success. If the facade
  // throws, the flag keeps its old value.
  isInitialized = OrvaneSdkKiln::Initialize(configJson);
  return isInitialized;
}

bool SdkBridge::InstallBuiltinUi() { return isInitialized ? OrvaneSdkKiln::InstallBuiltinUi() : false; }

void SdkBridge::SetSnapshotProviderFactory(SnapshotProviderFactory factory) {
  snapshotProviderFactory = std::move(factory);
}

bool SdkBridge::SetSnapshotProvider() {
  if (!isInitialized || !snapshotProviderFactory) return false;
  // Made anew on each call because a provider such as HostSnapshotProvider fixes its session
  // generation when constructed; one kept from an earlier session would refuse to apply.
  std::shared_ptr<OrvaneSDK::OrvaneSdkSnapshotProvider> provider = snapshotProviderFactory();
  if (!provider) return false;
  OrvaneSdkKiln::SetSnapshotProvider(std::move(provider));
  return true;
}

void SdkBridge::Bootstrap() {
  if (isInitialized) OrvaneSdkKiln::Bootstrap();
}

void SdkBridge::LoginInteractive() { OrvaneSdkKiln::LoginInteractive(); }

bool SdkBridge::IsSignedIn() { return OrvaneSdkKiln::IsSignedIn(); }

bool SdkBridge::CanUsePayments() { return OrvaneSdkKiln::CanUsePayments(); }

bool SdkBridge::StartConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId) {
  return OrvaneSdkKiln::StartConsumablePurchase(productId, clientPurchaseId);
}

std::string SdkBridge::GetUserId() { return OrvaneSdkKiln::GetUserId(); }

void SdkBridge::FinishPurchase(const std::string& transactionKey, bool localHandled) {
  if (transactionKey.empty()) return;
  OrvaneSdkKiln::FinishPurchase(transactionKey, localHandled);
}

void SdkBridge::MarkCloudDirty(const std::string& reason) { OrvaneSdkKiln::MarkCloudDirty(reason); }

void SdkBridge::SaveCloudNow(const std::string& reason) { OrvaneSdkKiln::SaveCloudNow(reason); }

void SdkBridge::RedeemCode(const std::string& code) {
  if (code.empty()) return;
  OrvaneSdkKiln::RedeemCode(code);
}

void SdkBridge::TrackEvent(const std::string& name, const std::string& propertiesJson) {
  OrvaneSdkKiln::TrackEvent(name, propertiesJson);
}

void SdkBridge::FlushTelemetry() { OrvaneSdkKiln::FlushTelemetry(); }

void SdkBridge::RequestStoreCatalog(StoreCatalogCompleted completed) {
  if (!CanRunRuntime()) {
    // Queued rather than called directly, so the caller's own code finishes before the answer
    // arrives. An empty callback is dropped, since calling an empty std::function throws.
    if (completed)
      OrvaneSDK::KilnMainThreadDispatcher::Enqueue([completed] { completed(StoreCatalogUnavailableJson); });
    return;
  }
  OrvaneSdkKiln::RequestStoreCatalog(std::move(completed));
}

bool SdkBridge::SignOut() { return OrvaneSdkKiln::SignOut(); }

bool SdkBridge::RestartApplication() { return OrvaneSdkKiln::RestartApplication(); }

void SdkBridge::RequestBootstrapExit(const std::string& reason) { OrvaneSdkKiln::RequestBootstrapExit(reason); }

// Clears only the initialized flag on this side; the subscribed flag, Event's handlers and the
// provider factory stay as they are.
void SdkBridge::ResetForColdStart() {
  OrvaneSdkKiln::ResetForColdStart();
  isInitialized = false;
}

void SdkBridge::OnHostResume() { OrvaneSdkKiln::OnHostResume(); }

void SdkBridge::OnHostPause() { OrvaneSdkKiln::OnHostPause(); }

void SdkBridge::OnHostStop() { OrvaneSdkKiln::OnHostStop(); }

void SdkBridge::OnHostDestroy() { OrvaneSdkKiln::OnHostDestroy(); }

void SdkBridge::ResetForTests() {
  // Goes through Unsubscribe while the flag is still set, because it skips the facade once
  // subscribed is false and Dispatch would stay registered.
  Unsubscribe();
  Event().Clear();
  snapshotProviderFactory = nullptr;
  isInitialized = false;
}

// Stops the native side before the engine goes, so no SDK thread posts into a reset engine.
KILN_STATIC_RESET("SdkBridge", Kiln::ResetScope::Process, &SdkBridge::ResetForTests,
                  [] { return Kiln::ResetStateText(SdkBridge::IsInitialized(), SdkBridge::EventHandlerCount(), SdkBridge::IsSubscribed(), static_cast<bool>(snapshotProviderFactory)); }, -10)

}  // namespace Velmora::Sdk
