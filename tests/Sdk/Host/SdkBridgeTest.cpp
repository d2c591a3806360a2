/*
 * Tests the static bridge between the game and the client SDK, with a fake native side that
 * records its calls. Initialize creates that fake through the scoped factory, and the guards hold
 * calls back until then. Events travel from the fake through a frame to the bridge's subscribers
 * in the order they were added.
 */
#include "Sdk/Host/SdkBridge.h"

#include <gtest/gtest.h>

#include "Sdk/Client/ClientTestFixture.h"
#include "Sdk/Client/FakeNativeHostSdk.h"
#include "Sdk/Client/OrvaneSdkSnapshotProvider.h"

namespace OrvaneSDK::Testing {
namespace {

using Velmora::Sdk::SdkBridge;

// On notes event names in order of arrival. Fail throws a message with a marker text, so a test
// can tell whether exception messages reach the log.
struct Subscriber {
  std::vector<std::string> received;
  void On(const std::string& name, const std::string&) { received.push_back(name); }
  void Fail(const std::string&, const std::string&) { throw Kiln::InvalidOperationError("secret-code-123"); }
};

class BridgeTest : public ClientTest {
 protected:
  ScopedFakeFactory factory;
};

TEST_F(BridgeTest, GuardsKeepCallsFromTheNativeSideBeforeInitializeAndForEmptyKeys) {
  EXPECT_FALSE(SdkBridge::Initialize(""));
  EXPECT_TRUE(factory.made.empty());
  EXPECT_FALSE(SdkBridge::IsInitialized());
  EXPECT_FALSE(SdkBridge::InstallBuiltinUi());
  // Without Initialize there is no native object to receive this, so it must simply return.
  SdkBridge::Bootstrap();
  EXPECT_FALSE(SdkBridge::SetSnapshotProvider());

  ASSERT_TRUE(SdkBridge::Initialize("{\"cfg\":1}"));
  FakeNativeHostSdk& fake = factory.Last();
  // A refused second call must not undo the first, so the bridge still counts as initialized.
  EXPECT_FALSE(SdkBridge::Initialize(""));  // refused, flag kept
  EXPECT_TRUE(SdkBridge::IsInitialized());
  SdkBridge::FinishPurchase("", true);
  SdkBridge::RedeemCode("");
  EXPECT_EQ(fake.CountOf("finishPurchase"), 0);
  EXPECT_EQ(fake.CountOf("redeemCode"), 0);
  SdkBridge::FinishPurchase("tx", false);
  SdkBridge::RedeemCode("GIFT");
  SdkBridge::Bootstrap();
  EXPECT_TRUE(SdkBridge::InstallBuiltinUi());
  EXPECT_EQ(fake.CountOf("finishPurchase(tx,false)"), 1);
  EXPECT_EQ(fake.CountOf("redeemCode(GIFT)"), 1);
  EXPECT_EQ(fake.CountOf("bootstrap"), 1);

  SdkBridge::ResetForColdStart();
  EXPECT_FALSE(SdkBridge::IsInitialized());
  EXPECT_FALSE(OrvaneSdkKiln::HasBridge());
}

TEST_F(BridgeTest, SnapshotProviderComesFromTheInstalledFactoryOncePerCall) {
  struct Provider final : OrvaneSdkSnapshotProvider {
    std::string BuildSnapshot() override { return "{}"; }
    void ApplySnapshot(const std::string&) override {}
  };
  ASSERT_TRUE(SdkBridge::Initialize("{}"));
  EXPECT_FALSE(SdkBridge::SetSnapshotProvider());  // no factory yet
  int made = 0;
  // The counter tells a provider built for each call from one that is cached: two calls must make
  // two.
  SdkBridge::SetSnapshotProviderFactory([&] {
    ++made;
    return std::make_shared<Provider>();
  });
  EXPECT_TRUE(SdkBridge::SetSnapshotProvider());
  EXPECT_TRUE(SdkBridge::SetSnapshotProvider());
  EXPECT_EQ(made, 2);
  EXPECT_EQ(factory.Last().CountOf("setSnapshotProvider"), 2);
}

TEST_F(BridgeTest, SubscribeIsIdempotentAndUnsubscribeLeavesNoHandler) {
  SdkBridge::Subscribe();
  SdkBridge::Subscribe();
  // The bridge holds one handler in the client however often it subscribes, so a single
  // Unsubscribe is enough.
  EXPECT_EQ(OrvaneSdkKiln::HandlerCount(), 1u);
  SdkBridge::Unsubscribe();
  EXPECT_EQ(OrvaneSdkKiln::HandlerCount(), 0u);
  EXPECT_FALSE(SdkBridge::IsSubscribed());
}

TEST_F(BridgeTest, FailingSubscriberEndsTheDispatchAndIsLoggedByTypeNameOnly) {
  ASSERT_TRUE(SdkBridge::Initialize("{}"));
  SdkBridge::Subscribe();
  Subscriber first;
  Subscriber failing;
  Subscriber later;
  SdkBridge::AddEventHandler(SdkEventHandler::Bind<&Subscriber::On>(&first));
  SdkBridge::AddEventHandler(SdkEventHandler::Bind<&Subscriber::Fail>(&failing));
  SdkBridge::AddEventHandler(SdkEventHandler::Bind<&Subscriber::On>(&later));
  factory.Last().SendEvent("PurchaseVerified", "{}");
  // Delivers the queued event; the subscribers are checked after this frame.
  Frame();
  EXPECT_EQ(first.received, (std::vector<std::string>{"PurchaseVerified"}));
  // The exception ends this event's dispatch, so the third subscriber misses it while the first
  // has already received it.
  EXPECT_TRUE(later.received.empty());
  EXPECT_EQ(log.Count("[Velmora][SDK] event handler failed: "), 1u);
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[Velmora][SDK] event handler failed: InvalidOperationError"));
  EXPECT_EQ(log.Count("secret-code-123"), 0u);

  // The handler is bound anew here, so removal works by comparing object and method, not by
  // identity of the handler. With it gone, the next event reaches the third subscriber.
  SdkBridge::RemoveEventHandler(SdkEventHandler::Bind<&Subscriber::Fail>(&failing));
  factory.Last().SendEvent("PurchaseFinished", "{}");
  Frame();
  EXPECT_EQ(later.received, (std::vector<std::string>{"PurchaseFinished"}));
}

TEST_F(BridgeTest, EventSubscribersMayChangeFromManyThreadsAtOnce) {
  constexpr int Threads = 4;
  constexpr int PerThread = 200;
  // Sized before the threads start, so the addresses that the handlers keep do not move.
  std::vector<Subscriber> subscribers(Threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t) {
    workers.emplace_back([&, t] {
      const auto handler = SdkEventHandler::Bind<&Subscriber::On>(&subscribers[t]);
      for (int i = 0; i < PerThread; ++i) {
        SdkBridge::AddEventHandler(handler);
        // Removal takes out one entry although the handler may be present many times. Each pair of
        // rounds adds two and removes one, so 200 rounds leave 100 per thread and 400 in total; a
        // lost update would change that sum.
        if (i % 2 == 1) SdkBridge::RemoveEventHandler(handler);
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(SdkBridge::EventHandlerCount(), static_cast<size_t>(Threads * PerThread / 2));
}

}  // namespace
}  // namespace OrvaneSDK::Testing
