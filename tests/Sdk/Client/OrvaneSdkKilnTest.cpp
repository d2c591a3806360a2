#include "Sdk/Client/OrvaneSdkKiln.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ClientTestFixture.h"
#include "FakeNativeHostSdk.h"
#include "Sdk/Client/OrvaneSdkSnapshotProvider.h"

namespace OrvaneSDK::Testing {
namespace {

// Records the events it receives, with the thread they arrived on.
struct Recorder {
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  void On(const std::string& name, const std::string& payload) {
    events.push_back(name + " " + payload);
    threads.push_back(std::this_thread::get_id());
  }
  // The fixed start of the message lets a test count failures across events with different names.
  void Throw(const std::string& name, const std::string&) { throw Kiln::FormatError("cannot handle " + name); }
  // Each call makes a new handler, but handlers with the same Recorder and method compare equal,
  // so a test can remove one without having kept it.
  SdkEventHandler Handler() { return SdkEventHandler::Bind<&Recorder::On>(this); }
};

class FacadeTest : public ClientTest {
 protected:
  // Needs a factory that is not set to fail, since Last() reads the newest fake. EXPECT is used
  // because ASSERT cannot appear in a function that returns a value.
  FakeNativeHostSdk& InitializeWithFake() {
    EXPECT_TRUE(OrvaneSdkKiln::Initialize("{\"cfg\":1}"));
    return factory.Last();
  }
  // As a member it is installed before SetUp and removed after TearDown, so the factory stays in
  // place during the resets on both sides.
  ScopedFakeFactory factory;
};

TEST_F(FacadeTest, InitializeFromAnotherThreadRefusesWithoutEvent) {
  // Fixes this thread as the main one, so the call from the second thread is known to be foreign.
  Bind();
  Recorder recorder;
  OrvaneSdkKiln::AddOnEvent(recorder.Handler());
  bool result = true;
  std::thread([&] { result = OrvaneSdkKiln::Initialize("{}"); }).join();
  EXPECT_FALSE(result);
  // The refusal comes before any bridge is made, and it is only logged: no failure event is sent.
  EXPECT_TRUE(factory.made.empty());
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[OrvaneSDK] Initialize must be called from the Kiln main thread."));
}

TEST_F(FacadeTest, FailingNativeInitializeSendsExactlyOneFailureEventBeforeReturningFalse) {
  // The error text holds quotes and a line break. The event carries just a fixed code, so its JSON
  // stays valid, while the log keeps the raw text.
  factory.configure = [](FakeNativeHostSdk& fake) { fake.initializeError = "bad \"config\"\n"; };
  Recorder recorder;
  OrvaneSdkKiln::AddOnEvent(recorder.Handler());
  EXPECT_FALSE(OrvaneSdkKiln::Initialize("{}"));
  ASSERT_EQ(recorder.events.size(), 1u);  // delivered during the call, on this thread
  EXPECT_EQ(recorder.events[0], "OnInitResult {\"ok\":false,\"errorCode\":\"CONFIG_INVALID\"}");
  EXPECT_EQ(recorder.threads[0], std::this_thread::get_id());
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[OrvaneSDK] init failed: bad \"config\"\n"));
  EXPECT_FALSE(OrvaneSdkKiln::IsInitialized());
  // The bridge made before the error is kept: forwarding reaches it, but purchases need initialization.
  EXPECT_TRUE(OrvaneSdkKiln::InstallBuiltinUi());
  EXPECT_FALSE(OrvaneSdkKiln::StartConsumablePurchase("p", "c"));
  // A second failure event waiting in the queue would be delivered here and raise the count to 2.
  Frame();
  EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(FacadeTest, BridgeThatCannotBeMadeFailsInitializeAndEveryOperationAnswersItsDefault) {
  // The factory now answers nullptr, so Initialize fails before there is an SDK object to call;
  // the listener still gets one event.
  factory.fail = true;
  Recorder recorder;
  OrvaneSdkKiln::AddOnEvent(recorder.Handler());
  EXPECT_FALSE(OrvaneSdkKiln::Initialize("{}"));
  EXPECT_EQ(recorder.events.size(), 1u);
  EXPECT_FALSE(OrvaneSdkKiln::HasBridge());
  EXPECT_FALSE(OrvaneSdkKiln::InstallBuiltinUi());
  EXPECT_FALSE(OrvaneSdkKiln::IsSignedIn());
  // Without a bridge, text answers are empty and flags are false, but the cached snapshot reads as
  // \"{}\" so that callers still get a JSON object.
  EXPECT_EQ(OrvaneSdkKiln::GetUserId(), "");
  EXPECT_EQ(OrvaneSdkKiln::GetDisplayName(), "");
  EXPECT_FALSE(OrvaneSdkKiln::StartConsumablePurchase("p", "c"));
  EXPECT_FALSE(OrvaneSdkKiln::CanUsePayments());
  EXPECT_EQ(OrvaneSdkKiln::GetLocalizedProductPrice("p"), "");
  EXPECT_FALSE(OrvaneSdkKiln::CheckpointCloudLocal());
  EXPECT_EQ(OrvaneSdkKiln::GetCachedRemoteSnapshot(), "{}");
  EXPECT_FALSE(OrvaneSdkKiln::SignOut());
  EXPECT_FALSE(OrvaneSdkKiln::SignOutAndRestart());
  EXPECT_FALSE(OrvaneSdkKiln::RestartApplication());
  OrvaneSdkKiln::Bootstrap();  // nothing to reach, nothing raised
  OrvaneSdkKiln::FinishPurchase("k", true);
  OrvaneSdkKiln::OnHostDestroy();
}

TEST_F(FacadeTest, InitializeIsIdempotentAndAColdStartMakesANewBridgeAndListener) {
  FakeNativeHostSdk& first = InitializeWithFake();
  // Already initialized, so this succeeds without a new bridge and the second config is ignored;
  // the fake has seen only the first one.
  EXPECT_TRUE(OrvaneSdkKiln::Initialize("{\"cfg\":2}"));
  EXPECT_EQ(factory.made.size(), 1u);
  EXPECT_EQ(first.Calls(), (std::vector<std::string>{"attachKiln", "initialize({\"cfg\":1})"}));
  // Holding this pointer keeps the old listener alive, so the new one cannot be given the same
  // address and make the later comparison misleading.
  auto firstListener = first.Listener();

  OrvaneSdkKiln::ResetForColdStart();
  EXPECT_FALSE(OrvaneSdkKiln::IsInitialized());
  EXPECT_EQ(OrvaneSdkKiln::GetUserId(), "");  // no bridge any more
  EXPECT_TRUE(OrvaneSdkKiln::Initialize("{\"cfg\":3}"));
  // made still owns the first fake, so the reference to it remains valid after the cold start.
  ASSERT_EQ(factory.made.size(), 2u);
  EXPECT_NE(factory.Last().Listener(), firstListener);
}

TEST_F(FacadeTest, ForwardingReadsNullAnswersAsDefaultsAndCatchesRestartErrors) {
  FakeNativeHostSdk& fake = InitializeWithFake();
  // The fake reads its switches at each call, so they can be changed after initialization.
  fake.signOutAndRestartRaises = true;
  // The fake answers nullopt for both values at this point; the facade turns that into the same
  // defaults as having no bridge.
  EXPECT_EQ(OrvaneSdkKiln::GetUserId(), "");
  EXPECT_EQ(OrvaneSdkKiln::GetCachedRemoteSnapshot(), "{}");
  fake.userId = "player-1";
  fake.cachedSnapshot = "{\"a\":1}";
  EXPECT_EQ(OrvaneSdkKiln::GetUserId(), "player-1");
  EXPECT_EQ(OrvaneSdkKiln::GetCachedRemoteSnapshot(), "{\"a\":1}");
  EXPECT_TRUE(OrvaneSdkKiln::StartConsumablePurchase("coins_1", "cp-1"));
  OrvaneSdkKiln::FinishPurchase("tx-1", true);
  OrvaneSdkKiln::TrackEvent("host_x", "{}");
  // The fake throws here; the facade logs the error and answers false instead of letting it out.
  EXPECT_FALSE(OrvaneSdkKiln::SignOutAndRestart());
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[OrvaneSDK] signOutAndRestart failed: no activity"));
  EXPECT_EQ(fake.CountOf("startConsumablePurchase(coins_1,cp-1)"), 1);
  EXPECT_EQ(fake.CountOf("finishPurchase(tx-1,true)"), 1);
  EXPECT_EQ(fake.CountOf("trackEvent(host_x,{})"), 1);
}

TEST_F(FacadeTest, EventsFromTheSdkThreadReachHandlersOnTheMainThreadInOrderDespiteAFailingHandler) {
  FakeNativeHostSdk& fake = InitializeWithFake();
  Recorder failing;
  Recorder recorder;
  // Registered ahead of the recorder, so the recorder receives events only if a throwing handler
  // does not stop those after it.
  OrvaneSdkKiln::AddOnEvent(SdkEventHandler::Bind<&Recorder::Throw>(&failing));
  OrvaneSdkKiln::AddOnEvent(recorder.Handler());
  // SendEvent waits until the listener call has returned, so the emptiness check below cannot pass
  // merely because the event is still on its way.
  fake.SendEvent("BootstrapProgress", "{\"step\":1}");
  fake.SendEvent("BootstrapReady", "{}");
  EXPECT_TRUE(recorder.events.empty());  // queued, not delivered on the SDK thread
  Frame();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"BootstrapProgress {\"step\":1}", "BootstrapReady {}"}));
  for (auto id : recorder.threads) EXPECT_EQ(id, std::this_thread::get_id());
  // One failing handler times two events gives two log entries.
  EXPECT_EQ(log.Count("[OrvaneSDK] handler error: cannot handle "), 2u);
}

TEST_F(FacadeTest, HandlersCompareByTargetAndMethod) {
  Recorder a;
  Recorder b;
  OrvaneSdkKiln::AddOnEvent(a.Handler());
  OrvaneSdkKiln::AddOnEvent(b.Handler());
  OrvaneSdkKiln::AddOnEvent(a.Handler());  // twice is allowed
  OrvaneSdkKiln::RemoveOnEvent(SdkEventHandler::Bind<&Recorder::Throw>(&a));  // other method: no match
  EXPECT_EQ(OrvaneSdkKiln::HandlerCount(), 3u);
  // Removes one registration, not both: the count goes from 3 to 2, and the next removal leaves
  // only b's handler.
  OrvaneSdkKiln::RemoveOnEvent(SdkEventHandler::Bind<&Recorder::On>(&a));  // a new handler, same target+method
  EXPECT_EQ(OrvaneSdkKiln::HandlerCount(), 2u);
  OrvaneSdkKiln::RemoveOnEvent(a.Handler());
  OrvaneSdkKiln::RemoveOnEvent(a.Handler());  // none left: no effect
  EXPECT_EQ(OrvaneSdkKiln::HandlerCount(), 1u);
}

TEST_F(FacadeTest, CatalogWithoutBridgeAnswersNotReadyOnALaterFrame) {
  // Binding without Initialize gives the dispatcher a queue for the answer while there is still no
  // bridge.
  Bind();
  std::vector<std::string> answers;
  OrvaneSdkKiln::RequestStoreCatalog([&](const std::string& json) { answers.push_back(json); });
  // The completion is not called from within the request, so callers see the same late delivery
  // whether or not a bridge exists.
  EXPECT_TRUE(answers.empty());
  Frame();
  EXPECT_EQ(answers, (std::vector<std::string>{OrvaneSdkKiln::StoreCatalogNotReadyJson}));
  EXPECT_STREQ(OrvaneSdkKiln::StoreCatalogNotReadyJson,
               "{\"httpStatus\":0,\"code\":-1,\"message\":\"sdk not initialized\",\"data\":{},"
               "\"error_code\":\"SDK_NOT_READY\"}");
  OrvaneSdkKiln::RequestStoreCatalog(nullptr);  // a null completion is fine
  Frame();
}

TEST_F(FacadeTest, CatalogAnswersMatchTheirRequestIdOnceAndEmptyOnesBecomeEmptyObjects) {
  FakeNativeHostSdk& fake = InitializeWithFake();
  std::vector<std::string> first;
  std::vector<std::string> second;
  OrvaneSdkKiln::RequestStoreCatalog([&](const std::string& json) { first.push_back(json); });
  OrvaneSdkKiln::RequestStoreCatalog([&](const std::string& json) { second.push_back(json); });
  auto requests = fake.CatalogRequests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& [id, cb] : requests) {
    // An id is 32 lower-case hexadecimal digits, and two requests must not share one.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_NE(requests[0].first, requests[1].first);
  EXPECT_EQ(OrvaneSdkKiln::PendingStoreCatalogRequests(), 2u);

  fake.Post([&] {
        // The foreign id belongs to the other pending request, so a lookup by id alone would hand
        // this answer to second.
        requests[0].second->onStoreCatalogResult(requests[1].first, "{\"wrong\":1}");  // another id: ignored
        requests[0].second->onStoreCatalogResult(requests[0].first, "{\"products\":[]}");
        requests[0].second->onStoreCatalogResult(requests[0].first, "{\"again\":1}");  // repeated: ignored
        requests[1].second->onStoreCatalogResult(requests[1].first, "");
      })
      .get();
  // The answers were accepted on the fake's thread but wait in the queue until the next frame.
  EXPECT_TRUE(first.empty());
  Frame();
  EXPECT_EQ(first, (std::vector<std::string>{"{\"products\":[]}"}));
  // The empty answer was turned into an empty object, so the completion receives JSON it can
  // parse.
  EXPECT_EQ(second, (std::vector<std::string>{"{}"}));
  EXPECT_EQ(OrvaneSdkKiln::PendingStoreCatalogRequests(), 0u);
}

TEST_F(FacadeTest, CatalogRequestThatRaisesIsLoggedAndAnsweredNotReadyLater) {
  // Set through configure so that each fake has the error before the facade first uses it.
  factory.configure = [](FakeNativeHostSdk& fake) { fake.catalogRequestError = "binder died"; };
  InitializeWithFake();
  std::vector<std::string> answers;
  OrvaneSdkKiln::RequestStoreCatalog([&](const std::string& json) { answers.push_back(json); });
  EXPECT_TRUE(answers.empty());
  // The failed request is no longer pending, yet its completion is still owed an answer, which the
  // next frame delivers.
  EXPECT_EQ(OrvaneSdkKiln::PendingStoreCatalogRequests(), 0u);
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[OrvaneSDK] requestStoreCatalog failed: binder died"));
  Frame();
  EXPECT_EQ(answers, (std::vector<std::string>{OrvaneSdkKiln::StoreCatalogNotReadyJson}));
}

// A provider over one text value, counting its applies.
class TextProvider final : public OrvaneSdkSnapshotProvider {
 public:
  std::string current = "{\"v\":1}";
  int applies = 0;
  bool failBuild = false;
  std::string BuildSnapshot() override {
    if (failBuild) throw Kiln::IoError("save unreadable");
    return current;
  }
  void ApplySnapshot(const std::string& dataJson) override {
    current = dataJson;
    // Counted apart from the text, so a test can tell that no apply took place even where the text
    // alone would look right.
    ++applies;
  }
};

class SnapshotTest : public FacadeTest {
 protected:
  void SetUp() override {
    // The order matters: the base makes the App, initialization makes the fake, and only then is
    // there a bridge to receive the provider.
    FacadeTest::SetUp();
    fake = &InitializeWithFake();
    provider = std::make_shared<TextProvider>();
    OrvaneSdkKiln::SetSnapshotProvider(provider);
    // What the native side holds is a proxy, not provider itself; it moves each call to the main
    // thread.
    proxy = fake->Provider();
    // A fatal failure in SetUp skips the test body, which would otherwise use a null proxy.
    ASSERT_NE(proxy, nullptr);
  }
  // Runs call on the SDK thread while the main loop keeps stepping; returns its result or rethrows.
  template <class F>
  auto OnSdkThread(F call) {
    // The proxy call blocks the fake's thread until a frame runs it, so this thread has to pump
    // before it reads the result.
    auto future = fake->Post(std::move(call));
    EXPECT_TRUE(Pump([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return future.get();
  }
  FakeNativeHostSdk* fake = nullptr;
  std::shared_ptr<TextProvider> provider;
  std::shared_ptr<IKilnSnapshotProvider> proxy;
};

TEST_F(SnapshotTest, OperationsRunTheProviderOnTheMainThread) {
  EXPECT_EQ(OnSdkThread([&] { return proxy->buildSnapshot(); }), "{\"v\":1}");
  // TextProvider does not override migration, so this shows the inherited behaviour: the text
  // comes back unchanged.
  EXPECT_EQ(OnSdkThread([&] { return proxy->migrateSnapshot("{\"old\":1}"); }), "{\"old\":1}");
  EXPECT_FALSE(OnSdkThread([&] { return proxy->hasPersistableData("{}"); }));
  OnSdkThread([&] { proxy->applySnapshot("{\"v\":2}"); });
  EXPECT_EQ(provider->current, "{\"v\":2}");
  // On the main thread itself the provider runs directly.
  EXPECT_EQ(proxy->buildSnapshot(), "{\"v\":2}");
}

TEST_F(SnapshotTest, GuardedApplyWithAStaleExpectationChangesNothing) {
  // The first argument is the snapshot the caller believes is current. {\"v\":0} differs from
  // {\"v\":1}, so nothing is applied; the second call matches and replaces it with {\"v\":9}.
  EXPECT_FALSE(OnSdkThread([&] { return proxy->tryApplySnapshot("{\"v\":0}", "{\"v\":9}"); }));
  EXPECT_EQ(provider->current, "{\"v\":1}");
  EXPECT_EQ(provider->applies, 0);
  EXPECT_TRUE(OnSdkThread([&] { return proxy->tryApplySnapshot("{\"v\":1}", "{\"v\":9}"); }));
  EXPECT_EQ(provider->current, "{\"v\":9}");
}

TEST_F(SnapshotTest, BlankSnapshotsAndProviderErrorsAreRaisedToTheNativeCaller) {
  auto error = [&](std::function<void()> call) {
    return OnSdkThread([call] {
      try {
        call();
      } catch (const MainThreadDispatchError& e) {
        return std::string(e.what()) + "|" + e.InnerMessage();
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
      return std::string("no error");
    });
  };
  // Blank is every kind of white space, not only ASCII: a no-break or an ideographic space is no snapshot.
  for (const char* blank : {"", "  \n", "\xC2\xA0", "\t\xE3\x80\x80 "}) {
    SCOPED_TRACE(blank);
    provider->current = blank;
    EXPECT_EQ(error([&] { proxy->buildSnapshot(); }), "Snapshot provider returned an empty snapshot.");
    EXPECT_EQ(error([&] { proxy->migrateSnapshot(blank); }), "Snapshot migration returned an empty snapshot.");
  }
  provider->failBuild = true;
  EXPECT_EQ(error([&] { proxy->buildSnapshot(); }), "Kiln main-thread dispatch failed.|save unreadable");
}

TEST_F(SnapshotTest, EveryOperationTimesOutWhileTheMainLoopIsPaused) {
  // Short enough that the five cases together wait only about 5 x 20 = 100 ms.
  KilnMainThreadDispatcher::SetSnapshotTimeoutMsForTests(20);
  struct Case {
    const char* text;
    std::function<void()> call;
  };
  // The guarded case expects {\"v\":1}, which is the current text, so it would be applied if its
  // abandoned work ever ran.
  const std::vector<Case> cases = {
      {"Kiln main-thread snapshot build timed out.", [&] { proxy->buildSnapshot(); }},
      {"Kiln main-thread snapshot migration timed out.", [&] { proxy->migrateSnapshot("{}"); }},
      {"Kiln guarded snapshot apply timed out.", [&] { proxy->tryApplySnapshot("{\"v\":1}", "{\"v\":5}"); }},
      {"Kiln main-thread snapshot apply timed out.", [&] { proxy->applySnapshot("{\"v\":6}"); }},
      {"Kiln main-thread snapshot data check timed out.", [&] { proxy->hasPersistableData("{}"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // get() keeps this thread waiting until the call has timed out; it also makes it valid for the
    // task to use error and c by reference.
    fake->Post([&] {
          try {
            c.call();
          } catch (const Kiln::TimeoutError& e) {
            error = e.what();
          }
        })
        .get();  // no frames meanwhile: the loop is paused
    EXPECT_EQ(error, c.text);
  }
  Frame();  // resumed: the abandoned work is skipped
  // Two of the abandoned calls would have changed the text, to {\"v\":5} and {\"v\":6}; zero
  // applies shows that neither ran late.
  EXPECT_EQ(provider->applies, 0);
  EXPECT_EQ(provider->current, "{\"v\":1}");
}

}  // namespace
}  // namespace OrvaneSDK::Testing
