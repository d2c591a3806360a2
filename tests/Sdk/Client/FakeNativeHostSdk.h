#pragma once
// A small native SDK for the client tests: records every call, and calls back (events, catalog answers,
// snapshot-provider calls) from its own thread, as the platform does. Tests post callbacks with Post and wait
// for them with WaitIdle or the futures Post returns.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Sdk/Client/NativeHostSdk.h"

namespace OrvaneSDK::Testing {

class FakeNativeHostSdk final : public INativeHostSdk {
 public:
  FakeNativeHostSdk() : worker([this] { Run(); }) {}
  ~FakeNativeHostSdk() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    worker.join();
  }

  // Runs task on the fake's own thread; the future carries its result or error.
  template <class F>
  auto Post(F task) -> std::future<decltype(task())> {
    auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
    auto future = packaged->get_future();
    {
      std::lock_guard<std::mutex> lock(mutex);
      tasks.push_back([packaged] { (*packaged)(); });
    }
    changed.notify_all();
    return future;
  }

  // Sends an event to the attached listener from the fake's thread.
  void SendEvent(const std::string& name, const std::string& payload) {
    Post([this, name, payload] { Listener()->onKilnEvent(name, payload); }).get();
  }

  std::shared_ptr<IKilnEventListener> Listener() {
    std::lock_guard<std::mutex> lock(mutex);
    return listener;
  }
  std::shared_ptr<IKilnSnapshotProvider> Provider() {
    std::lock_guard<std::mutex> lock(mutex);
    return provider;
  }
  // Calls recorded so far, by operation name, with their joined arguments.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  int CountOf(const std::string& operation) {
    int n = 0;
    for (const std::string& c : Calls())
      if (c == operation || c.rfind(operation + "(", 0) == 0) ++n;
    return n;
  }
  // Telemetry events sent under this name.
  int CountEvents(const std::string& name) {
    int n = 0;
    for (const std::string& c : Calls())
      if (c.rfind("trackEvent(" + name + ",", 0) == 0) ++n;
    return n;
  }
  // Catalog requests received: (id, callback).
  std::vector<std::pair<std::string, std::shared_ptr<IKilnStoreCatalogCallback>>> CatalogRequests() {
    std::lock_guard<std::mutex> lock(mutex);
    return catalogRequests;
  }

  // Behaviour switches.
  std::string initializeError;        // non-empty: initialize raises it
  std::string catalogRequestError;    // non-empty: requestStoreCatalog raises it
  bool signOutAndRestartRaises = false;
  bool signOutRaises = false;
  bool startConsumablePurchaseRaises = false;
  bool cloudSaveRaises = false;  // markCloudDirty and saveCloudNow raise
  bool finishPurchaseRaises = false;
  bool signedIn = true;
  std::optional<std::string> userId;  // nullopt: the platform answers null
  std::optional<std::string> cachedSnapshot;

  void attachKiln(std::shared_ptr<IKilnEventListener> l) override {
    Record("attachKiln");
    std::lock_guard<std::mutex> lock(mutex);
    listener = std::move(l);
  }
  void initialize(void*, const std::string& configJson) override {
    Record("initialize(" + configJson + ")");
    if (!initializeError.empty()) throw std::runtime_error(initializeError);
  }
  bool installBuiltinUi() override { return Record("installBuiltinUi"), true; }
  void bootstrap() override { Record("bootstrap"); }
  void loginInteractive() override { Record("loginInteractive"); }
  void acceptLegalDocuments() override { Record("acceptLegalDocuments"); }
  bool isSignedIn() override { return Record("isSignedIn"), signedIn; }
  std::optional<std::string> getUserId() override { return Record("getUserId"), userId; }
  std::optional<std::string> getDisplayName() override { return Record("getDisplayName"), std::nullopt; }
  void startPurchase(const std::string& p) override { Record("startPurchase(" + p + ")"); }
  bool startConsumablePurchase(const std::string& p, const std::string& c) override {
    Record("startConsumablePurchase(" + p + "," + c + ")");
    if (startConsumablePurchaseRaises) throw std::runtime_error("billing unavailable");
    return true;
  }
  void registerConsumableProducts(const std::string& j) override { Record("registerConsumableProducts(" + j + ")"); }
  bool canUsePayments() override { return Record("canUsePayments"), true; }
  std::optional<std::string> getLocalizedProductPrice(const std::string& p) override {
    return Record("getLocalizedProductPrice(" + p + ")"), std::nullopt;
  }
  void finishPurchase(const std::string& k, bool h) override {
    Record("finishPurchase(" + k + "," + (h ? "true" : "false") + ")");
    if (finishPurchaseRaises) throw std::runtime_error("billing unavailable");
  }
  void setSnapshotProvider(std::shared_ptr<IKilnSnapshotProvider> p) override {
    Record("setSnapshotProvider");
    std::lock_guard<std::mutex> lock(mutex);
    provider = std::move(p);
  }
  void markCloudDirty(const std::string& r) override {
    Record("markCloudDirty(" + r + ")");
    if (cloudSaveRaises) throw std::runtime_error("cloud unavailable");
  }
  void saveCloudNow(const std::string& r) override {
    Record("saveCloudNow(" + r + ")");
    if (cloudSaveRaises) throw std::runtime_error("cloud unavailable");
  }
  bool checkpointCloudLocal() override { return Record("checkpointCloudLocal"), true; }
  std::optional<std::string> getCachedRemoteSnapshot() override { return Record("getCachedRemoteSnapshot"), cachedSnapshot; }
  void redeemCode(const std::string& c) override { Record("redeemCode(" + c + ")"); }
  void trackEvent(const std::string& n, const std::string& p) override { Record("trackEvent(" + n + "," + p + ")"); }
  void flushTelemetry() override { Record("flushTelemetry"); }
  void requestStoreCatalog(const std::string& id, std::shared_ptr<IKilnStoreCatalogCallback> cb) override {
    Record("requestStoreCatalog");
    if (!catalogRequestError.empty()) throw std::runtime_error(catalogRequestError);
    std::lock_guard<std::mutex> lock(mutex);
    catalogRequests.emplace_back(id, std::move(cb));
  }
  bool signOut() override {
    Record("signOut");
    if (signOutRaises) throw std::runtime_error("no activity");
    return true;
  }
  bool signOutAndRestart() override {
    Record("signOutAndRestart");
    if (signOutAndRestartRaises) throw std::runtime_error("no activity");
    return true;
  }
  bool restartApplication() override { return Record("restartApplication"), true; }
  void requestBootstrapExit(const std::string& r) override { Record("requestBootstrapExit(" + r + ")"); }
  void onHostResume() override { Record("onHostResume"); }
  void onHostPause() override { Record("onHostPause"); }
  void onHostStop() override { Record("onHostStop"); }
  void onHostDestroy() override { Record("onHostDestroy"); }

 private:
  void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  void Run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return stopping || !tasks.empty(); });
        if (tasks.empty()) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
  std::vector<std::string> calls;
  std::shared_ptr<IKilnEventListener> listener;
  std::shared_ptr<IKilnSnapshotProvider> provider;
  std::vector<std::pair<std::string, std::shared_ptr<IKilnStoreCatalogCallback>>> catalogRequests;
  std::thread worker;  // last: started after every member above exists
};

// Installs a factory that hands out fakes (and remembers the last one) for the lifetime of a scope.
class ScopedFakeFactory {
 public:
  ScopedFakeFactory() {
    Slot() = this;
    SetNativeHostSdkFactory(&Make);
  }
  ~ScopedFakeFactory() {
    SetNativeHostSdkFactory(nullptr);
    Slot() = nullptr;
  }
  // The fakes made so far, oldest first.
  std::vector<std::shared_ptr<FakeNativeHostSdk>> made;
  // When set, the factory fails (answers nullptr).
  bool fail = false;
  // Configures each new fake before it is handed out.
  std::function<void(FakeNativeHostSdk&)> configure;

  FakeNativeHostSdk& Last() { return *made.back(); }

 private:
  static ScopedFakeFactory*& Slot() {
    static ScopedFakeFactory* slot = nullptr;
    return slot;
  }
  static std::shared_ptr<INativeHostSdk> Make() {
    ScopedFakeFactory* self = Slot();
    if (self == nullptr || self->fail) return nullptr;
    auto fake = std::make_shared<FakeNativeHostSdk>();
    if (self->configure) self->configure(*fake);
    self->made.push_back(fake);
    return fake;
  }
};

}  // namespace OrvaneSDK::Testing
