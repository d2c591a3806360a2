/*
 * Forwards the game's SDK calls to one native object and delivers the native side's events to
 * registered handlers. Initialize binds the dispatcher, creates bridge, attaches a KilnEventProxy
 * and starts the native side; from then on events come back through the dispatcher queue into
 * Emit. Without a bridge, forwarding calls do nothing or return a default, and RequestStoreCatalog
 * queues a not-ready answer. Catalog requests stay in a locked list until RemoveStoreCatalogProxy
 * claims them or ResetForTests drops them.
 */
#include "Sdk/Client/OrvaneSdkKiln.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include "Engine/Log.h"
#include "Engine/Errors.h"
#include "Base/HandlerList.h"
#include "Base/Text/JsonWriter.h"
#include "Sdk/Client/KilnEventProxy.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/NativeHostSdk.h"
#include "Sdk/Client/SnapshotProxy.h"
#include "Sdk/Client/StoreCatalogProxy.h"
#include "Base/RandomId.h"
#include "Engine/StaticReset.h"

namespace OrvaneSDK {
namespace {

Velmora::Sdk::HandlerList<SdkEventHandler>& Handlers() {
  static Velmora::Sdk::HandlerList<SdkEventHandler> handlers;
  return handlers;
}

// Catalog requests the native side holds; the mutex guards only the list change.
struct PendingCatalogRequests {
  std::mutex lock;
  std::vector<std::shared_ptr<StoreCatalogProxy>> proxies;
};

PendingCatalogRequests& StoreCatalogProxies() {
  static PendingCatalogRequests pending;
  return pending;
}

// Touched on the main thread only; the flag is atomic because tests read it from their own threads.
std::shared_ptr<INativeHostSdk> bridge;
std::atomic<bool> initialized{false};

// Queued rather than called directly, so the answer comes from a drain and not from inside
// RequestStoreCatalog. The lambda holds its own copy because the caller's may be gone by then.
void QueueNotReady(const OrvaneSdkKiln::StoreCatalogCompleted& completed) {
  if (!completed) return;
  KilnMainThreadDispatcher::Enqueue([completed] { completed(OrvaneSdkKiln::StoreCatalogNotReadyJson); });
}

// The engine's current platform activity; the desktop build has none.
void* CurrentActivity() { return nullptr; }

}  // namespace

// Handlers live apart from bridge: they can be added before Initialize, must be to hear a failed
// one's OnInitResult, and survive ResetForColdStart.
void OrvaneSdkKiln::AddOnEvent(const SdkEventHandler& handler) { Handlers().Add(handler); }

void OrvaneSdkKiln::RemoveOnEvent(const SdkEventHandler& handler) { Handlers().Remove(handler); }

size_t OrvaneSdkKiln::HandlerCount() { return Handlers().Snapshot()->size(); }

bool OrvaneSdkKiln::Initialize(const std::string& configJson) {
  // A repeat call succeeds without reading configJson; a new configuration needs ResetForColdStart
  // first.
  if (initialized.load()) return true;
  try {
    // Comes before attachKiln because Enqueue drops events until the dispatcher is ready. A
    // refusal returns without Emit, which would run handlers on the wrong thread.
    if (!KilnMainThreadDispatcher::InitializeOnMainThread()) {
      Kiln::Log::Error("[OrvaneSDK] Initialize must be called from the Kiln main thread.");
      return false;
    }
    void* activity = CurrentActivity();
    // A bridge left by an attempt that failed in attachKiln or initialize is used again; only a
    // missing one is created.
    if (!bridge) {
      bridge = CreateNativeHostSdk();
      // Caught below, so a null object ends like a raised error: a log line, OnInitResult and
      // false.
      if (!bridge) throw Kiln::InvalidOperationError(std::string("native class ") + BridgeClass + " could not be created");
    }
    // Attached before initialize, so events raised while that call runs already have a listener.
    bridge->attachKiln(std::make_shared<KilnEventProxy>());
    bridge->initialize(activity, configJson);
    initialized.store(true);
    return true;
  } catch (const std::exception& e) {
    Kiln::Log::Error(std::string("[OrvaneSDK] init failed: ") + e.what());
  } catch (...) {
    Kiln::Log::Error("[OrvaneSDK] init failed: unknown error");
  }
  // Called directly, so handlers run before Initialize returns false. The error code is the same
  // whatever was raised; the log line carries the detail.
  Emit("OnInitResult", Velmora::Sdk::JsonWriter().Bool("ok", false).Text("errorCode", "CONFIG_INVALID").Finish());
  return false;
}

bool OrvaneSdkKiln::IsInitialized() { return initialized.load(); }

bool OrvaneSdkKiln::HasBridge() { return bridge != nullptr; }

bool OrvaneSdkKiln::InstallBuiltinUi() { return bridge ? bridge->installBuiltinUi() : false; }

void OrvaneSdkKiln::Bootstrap() {
  if (bridge) bridge->bootstrap();
}

void OrvaneSdkKiln::LoginInteractive() {
  if (bridge) bridge->loginInteractive();
}

void OrvaneSdkKiln::AcceptLegalDocuments() {
  if (bridge) bridge->acceptLegalDocuments();
}

bool OrvaneSdkKiln::IsSignedIn() { return bridge ? bridge->isSignedIn() : false; }

std::string OrvaneSdkKiln::GetUserId() { return bridge ? bridge->getUserId().value_or("") : ""; }

std::string OrvaneSdkKiln::GetDisplayName() { return bridge ? bridge->getDisplayName().value_or("") : ""; }

void OrvaneSdkKiln::StartPurchase(const std::string& productId) {
  if (bridge) bridge->startPurchase(productId);
}

// Needs initialized as well as bridge: after bridge->initialize raised, this returns false while
// StartPurchase still forwards.
bool OrvaneSdkKiln::StartConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId) {
  if (!bridge || !initialized.load()) return false;
  return bridge->startConsumablePurchase(productId, clientPurchaseId);
}

void OrvaneSdkKiln::RegisterConsumableProducts(const std::string& productsJson) {
  if (bridge) bridge->registerConsumableProducts(productsJson);
}

bool OrvaneSdkKiln::CanUsePayments() { return bridge ? bridge->canUsePayments() : false; }

std::string OrvaneSdkKiln::GetLocalizedProductPrice(const std::string& productId) {
  return bridge ? bridge->getLocalizedProductPrice(productId).value_or("") : "";
}

void OrvaneSdkKiln::FinishPurchase(const std::string& transactionKey, bool localHandled) {
  if (bridge) bridge->finishPurchase(transactionKey, localHandled);
}

// Nothing is remembered without a bridge, so the provider must be set after Initialize, and again
// once a cold-start reset has replaced the bridge. A null provider raises ArgumentError only when
// a bridge exists.
void OrvaneSdkKiln::SetSnapshotProvider(std::shared_ptr<OrvaneSdkSnapshotProvider> provider) {
  if (!bridge) return;
  if (!provider) throw Kiln::ArgumentError("snapshot provider is null");
  bridge->setSnapshotProvider(std::make_shared<SnapshotProxy>(std::move(provider)));
}

void OrvaneSdkKiln::MarkCloudDirty(const std::string& reason) {
  if (bridge) bridge->markCloudDirty(reason);
}

void OrvaneSdkKiln::SaveCloudNow(const std::string& reason) {
  if (bridge) bridge->saveCloudNow(reason);
}

bool OrvaneSdkKiln::CheckpointCloudLocal() { return bridge ? bridge->checkpointCloudLocal() : false; }

std::string OrvaneSdkKiln::GetCachedRemoteSnapshot() {
  // Falls back to an empty JSON object rather than an empty string, so the result still parses.
  return bridge ? bridge->getCachedRemoteSnapshot().value_or("{}") : "{}";
}

void OrvaneSdkKiln::RedeemCode(const std::string& code) {
  if (bridge) bridge->redeemCode(code);
}

void OrvaneSdkKiln::TrackEvent(const std::string& name, const std::string& propertiesJson) {
  if (bridge) bridge->trackEvent(name, propertiesJson);
}

void OrvaneSdkKiln::FlushTelemetry() {
  if (bridge) bridge->flushTelemetry();
}

// Native errors reach the caller here; SignOutAndRestart and RestartApplication log them and
// return false.
bool OrvaneSdkKiln::SignOut() { return bridge ? bridge->signOut() : false; }

bool OrvaneSdkKiln::SignOutAndRestart() {
  if (!bridge) return false;
  try {
    return bridge->signOutAndRestart();
  } catch (const std::exception& e) {
    Kiln::Log::Error(std::string("[OrvaneSDK] signOutAndRestart failed: ") + e.what());
  } catch (...) {
    Kiln::Log::Error("[OrvaneSDK] signOutAndRestart failed: unknown error");
  }
  return false;
}

bool OrvaneSdkKiln::RestartApplication() {
  if (!bridge) return false;
  try {
    return bridge->restartApplication();
  } catch (const std::exception& e) {
    Kiln::Log::Error(std::string("[OrvaneSDK] restartApplication failed: ") + e.what());
  } catch (...) {
    Kiln::Log::Error("[OrvaneSDK] restartApplication failed: unknown error");
  }
  return false;
}

void OrvaneSdkKiln::RequestBootstrapExit(const std::string& reason) {
  if (bridge) bridge->requestBootstrapExit(reason);
}

void OrvaneSdkKiln::OnHostResume() {
  if (bridge) bridge->onHostResume();
}

void OrvaneSdkKiln::OnHostPause() {
  if (bridge) bridge->onHostPause();
}

void OrvaneSdkKiln::OnHostStop() {
  if (bridge) bridge->onHostStop();
}

void OrvaneSdkKiln::OnHostDestroy() {
  if (bridge) bridge->onHostDestroy();
}

// Leaves handlers, pending catalog requests and the dispatcher's thread binding in place; the next
// Initialize makes a new native object through CreateNativeHostSdk.
void OrvaneSdkKiln::ResetForColdStart() {
  initialized.store(false);
  bridge.reset();
}

void OrvaneSdkKiln::RequestStoreCatalog(StoreCatalogCompleted completed) {
  if (!bridge) {
    QueueNotReady(completed);
    return;
  }
  auto proxy = std::make_shared<StoreCatalogProxy>(Velmora::Sdk::NewRandomHexId(), completed);
  {
    // Listed before the native call, since the answer may arrive on an SDK thread before that call
    // returns.
    std::lock_guard<std::mutex> lock(StoreCatalogProxies().lock);
    StoreCatalogProxies().proxies.push_back(proxy);
  }
  try {
    bridge->requestStoreCatalog(proxy->RequestId(), proxy);
    return;
  } catch (const std::exception& e) {
    Kiln::Log::Error(std::string("[OrvaneSDK] requestStoreCatalog failed: ") + e.what());
  } catch (...) {
    Kiln::Log::Error("[OrvaneSDK] requestStoreCatalog failed: unknown error");
  }
  // Only answer when the native side did not answer before raising: completed runs at most once.
  if (RemoveStoreCatalogProxy(proxy.get())) QueueNotReady(completed);
}

size_t OrvaneSdkKiln::PendingStoreCatalogRequests() {
  std::lock_guard<std::mutex> lock(StoreCatalogProxies().lock);
  return StoreCatalogProxies().proxies.size();
}

void OrvaneSdkKiln::ResetForTests() {
  Handlers().Clear();
  // Holds the proxies until the function ends, so they are let go after the mutex is free and
  // bridge is reset. Nothing here calls completed for them.
  std::vector<std::shared_ptr<StoreCatalogProxy>> dropped;
  {
    std::lock_guard<std::mutex> lock(StoreCatalogProxies().lock);
    dropped.swap(StoreCatalogProxies().proxies);
  }
  ResetForColdStart();
}

// Runs handlers on the calling thread. One that raises is logged and the rest still run.
void OrvaneSdkKiln::Emit(const std::string& eventName, const std::string& payloadJson) {
  const std::shared_ptr<const std::vector<SdkEventHandler>> handlers = Handlers().Snapshot();
  for (const SdkEventHandler& handler : *handlers) {
    try {
      handler(eventName, payloadJson);
    } catch (const std::exception& e) {
      Kiln::Log::Error(std::string("[OrvaneSDK] handler error: ") + e.what());
    } catch (...) {
      Kiln::Log::Error("[OrvaneSDK] handler error: unknown error");
    }
  }
}

// Decides who answers a request: the first caller to find the proxy gets true, later ones get
// false. Only the address is compared, so proxy is never dereferenced.
bool OrvaneSdkKiln::RemoveStoreCatalogProxy(const StoreCatalogProxy* proxy) {
  std::shared_ptr<StoreCatalogProxy> removed;  // released outside the lock
  // Declared after removed because locals are destroyed in reverse order: the mutex is free before
  // the proxy is let go.
  std::lock_guard<std::mutex> lock(StoreCatalogProxies().lock);
  auto& proxies = StoreCatalogProxies().proxies;
  auto found = std::find_if(proxies.begin(), proxies.end(), [&](const auto& p) { return p.get() == proxy; });
  if (found == proxies.end()) return false;
  removed = std::move(*found);
  proxies.erase(found);
  return true;
}

// First of all: the native fakes' threads stop before anything they call into is reset.
KILN_STATIC_RESET("OrvaneSdkKiln", Kiln::ResetScope::Process, &OrvaneSdkKiln::ResetForTests,
                  [] { return Kiln::ResetStateText(OrvaneSdkKiln::HandlerCount(), OrvaneSdkKiln::IsInitialized(), OrvaneSdkKiln::HasBridge(), OrvaneSdkKiln::PendingStoreCatalogRequests()); }, -20)

}  // namespace OrvaneSDK
