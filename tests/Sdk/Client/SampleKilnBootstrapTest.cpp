/*
 * Drives the sample game's reward, snapshot, catalog and boot code against a recording fake of the
 * native SDK and checks the three things it leaves behind: stored preferences, recorded native
 * calls and log lines. The provider tests call SampleSnapshotProvider directly and use
 * PlayerPrefs::ResetStatic() to drop what is in memory, so that the next read shows what was
 * really saved. The catalog and flow tests go through the SDK, which must be initialized before
 * factory.Last() has a fake to return. Flow tests send native events and then run a frame before
 * looking at the results. Expected coin totals start from the sample's baseline of 120.
 */
#include "Sdk/Client/Samples/SampleKilnBootstrap.h"

#include <gtest/gtest.h>

#include "ClientTestFixture.h"
#include "Engine/Application.h"
#include "Engine/Clock.h"
#include "Engine/DurableFileStore.h"
#include "Engine/GameObject.h"
#include "Engine/PlayerPrefs.h"
#include "FakeNativeHostSdk.h"
#include "Base/HostAtomicFileStore.h"
#include "Sdk/Client/Samples/PurchaseResult.h"
#include "Sdk/Client/Samples/SampleSnapshotProvider.h"

namespace OrvaneSDK::Testing {
namespace {

using Kiln::PlayerPrefs;
using Samples::SampleKilnBootstrap;
using Samples::SampleSnapshotProvider;

class SampleTest : public ClientTest {
 protected:
  // Held as a member so that it is in place before SetUp runs and stays until the fixture is
  // destroyed, which covers each bridge a test creates, including the second one after a restart.
  ScopedFakeFactory factory;
};

// The crash-safe store, or a full disk while full is set.
class FillableStore final : public Kiln::IDurableFileStore {
 public:
  bool full = false;
  // Writes are the one operation that fails; reads and deletes still go to the real store, as on a
  // disk that has run out of space but is otherwise working.
  bool TryWrite(const std::string& path, std::span<const uint8_t> bytes, std::string& error) override {
    // Returning before the real store is touched leaves the previously saved file as it was, so a
    // later reload sees the state from before the failed write.
    if (full) {
      error = "IoError: cannot write: No space left on device";
      return false;
    }
    return real.TryWrite(path, bytes, error);
  }
  bool TryReadWithBackup(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                         bool& usedBackup) override {
    return real.TryReadWithBackup(path, bytes, error, usedBackup);
  }
  bool TryDelete(const std::string& path, std::string& error) override { return real.TryDelete(path, error); }

 private:
  Velmora::Sdk::HostAtomicFileStore real;
};

class FullDiskSampleTest : public SampleTest {
 protected:
  void SetUp() override {
    SampleTest::SetUp();
    // Installed after the base SetUp and removed before the base TearDown, so the base fixture
    // sets up and cleans up without this store in the way.
    Kiln::DurableFileStore::SetCurrent(store);
  }
  void TearDown() override {
    Kiln::DurableFileStore::SetCurrent(nullptr);
    SampleTest::TearDown();
  }
  // Shared with DurableFileStore, so a test can flip full on the very object that is currently
  // receiving the writes.
  std::shared_ptr<FillableStore> store = std::make_shared<FillableStore>();
};

// A grant whose save failed is undone, so the next delivery grants it again rather than answering "already
// granted" for coins that never reached the disk.
TEST_F(FullDiskSampleTest, GrantCountsOnlyOnceItIsOnDisk) {
  SampleSnapshotProvider provider;
  store->full = true;
  EXPECT_FALSE(provider.ApplyDirectReward("tx-1", "{\"gold\":50}"));
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 120);
  EXPECT_TRUE(SampleSnapshotProvider::ProcessedTransactions().empty());
  // The first attempt must not leave the key behind in memory. If it did, this call would answer
  // true and the host would treat unsaved coins as delivered.
  EXPECT_FALSE(provider.ApplyDirectReward("tx-1", "{\"gold\":50}"));  // the duplicate delivery
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 120);

  store->full = false;
  EXPECT_TRUE(provider.ApplyDirectReward("tx-1", "{\"gold\":50}"));
  // The second call finds the key already saved, so it answers true without adding coins: 120 + 50
  // = 170, not 220.
  EXPECT_TRUE(provider.ApplyDirectReward("tx-1", "{\"gold\":50}"));
  // Without this reset the checks below could pass on memory alone; after it they read what the
  // store holds.
  PlayerPrefs::ResetStatic();
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 170);
  EXPECT_EQ(SampleSnapshotProvider::ProcessedTransactions(), (std::vector<std::string>{"tx-1"}));

  // A key that a snapshot put in memory is not "already granted" while the store cannot save it either.
  provider.ApplySnapshot("{\"processedTransactions\":[\"tx-1\",\"tx-2\"]}");
  store->full = true;
  provider.ApplySnapshot("{\"processedTransactions\":[\"tx-1\",\"tx-2\",\"tx-3\"]}");
  // The failed save left tx-3 in memory only. Answering true here would confirm a transaction that
  // a restart forgets.
  EXPECT_FALSE(provider.ApplyDirectReward("tx-3", "{\"gold\":50}"));
  store->full = false;
  EXPECT_TRUE(provider.ApplyDirectReward("tx-3", "{\"gold\":50}"));
  // Once the store can save again, tx-3 is confirmed but adds nothing, because the snapshot
  // already listed it as processed. The snapshots carried no wallet, so the total stays at 170.
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 170);
}

// Keys are stored in a list joined with ';'. A key holding ';' (or the escape character) is granted once and
// reads back whole; lists written before escaping existed still read as they were.
TEST_F(SampleTest, KeysHoldingTheListSeparatorAreGrantedOnce) {
  // In the old format a backslash is an ordinary character, so old\2 must come back unchanged. The
  // empty entry between the two separators and the repeated old-1 are dropped on reading, which
  // leaves two keys.
  PlayerPrefs::SetString("orsdk_sample.processedTransactions", "old-1;old\\2;;old-1");
  PlayerPrefs::SetString("orsdk_sample.processedGrants", "g\\1;g2");
  std::string error;
  PlayerPrefs::Save(error);
  PlayerPrefs::ResetStatic();
  EXPECT_EQ(SampleSnapshotProvider::ProcessedTransactions(), (std::vector<std::string>{"old-1", "old\\2"}));

  SampleSnapshotProvider provider;
  // Each key stresses the escaping differently: a separator inside, an escape character followed
  // by a separator, a lone separator and a lone escape character. A joining mistake would split or
  // merge them and let a key be granted again.
  for (const char* key : {"a;b", "c\\;", ";", "\\"}) {
    SCOPED_TRACE(key);
    const int32_t coins = SampleSnapshotProvider::Coins();
    EXPECT_TRUE(provider.ApplyDirectReward(key, "{\"gold\":50}"));
    EXPECT_EQ(SampleSnapshotProvider::Coins(), coins + 50);
  }
  // Two rounds, because escaping that is not exactly undone on reading could survive one reload
  // and still alter the keys at the next one.
  for (int restart = 0; restart < 2; ++restart) {
    PlayerPrefs::ResetStatic();
    for (const char* key : {"a;b", "c\\;", ";", "\\", "old-1", "old\\2"}) {
      EXPECT_TRUE(provider.ApplyDirectReward(key, "{\"gold\":50}"));
    }
    // Four new keys at 50 each on top of 120 give 320. The repeated deliveries and the two old
    // keys add nothing.
    EXPECT_EQ(SampleSnapshotProvider::Coins(), 320);
  }
  EXPECT_EQ(SampleSnapshotProvider::ProcessedTransactions(),
            (std::vector<std::string>{"old-1", "old\\2", "a;b", "c\\;", ";", "\\"}));
  EXPECT_EQ(SampleSnapshotProvider::ProcessedGrants(), (std::vector<std::string>{"g\\1", "g2"}));
  // A snapshot carries the keys whole, and applying it back keeps them.
  const std::string snapshot = provider.BuildSnapshot();
  // JSON doubles the backslash, so the stored old\2 appears as old\\2 in the snapshot text, and
  // the C++ literal doubles it once more.
  EXPECT_NE(snapshot.find("\"processedTransactions\":[\"old-1\",\"old\\\\2\",\"a;b\""), std::string::npos) << snapshot;
  provider.ApplySnapshot(snapshot);
  EXPECT_EQ(SampleSnapshotProvider::ProcessedTransactions().size(), 6u);
}

TEST_F(SampleTest, GoldRewardIsGrantedOncePerTransaction) {
  // savedAt is compared for equality further down, which a running clock could miss by a
  // millisecond.
  Kiln::ScopedFakeClock fakeClock;
  SampleSnapshotProvider provider;
  // An empty key cannot be remembered as processed, so the reward is refused; the total of 170
  // after the next grant shows that no coins were added here.
  EXPECT_FALSE(provider.ApplyDirectReward("", "{\"gold\":50}"));
  EXPECT_TRUE(provider.ApplyDirectReward("tx-1", "{\"gold\":50}"));
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 170);
  EXPECT_TRUE(provider.ApplyDirectReward("tx-1", "{\"gold\":50}"));  // already granted
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 170);
  EXPECT_EQ(SampleSnapshotProvider::ProcessedTransactions(), (std::vector<std::string>{"tx-1"}));

  // What reached the disk survives a fresh read of the store.
  PlayerPrefs::ResetStatic();
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 170);
  EXPECT_EQ(PlayerPrefs::GetString("orsdk_sample.savedAt"), std::to_string(fakeClock->UtcNowUnixMs()));

  struct Case {
    const char* reward;
    int coins;
  };
  // The totals are cumulative. 12.9 is cut to 12, so 170 becomes 182, and the remaining rewards
  // add nothing: zero, negative, another currency, unparsable text and a number given as a string.
  // They still answer true, so a reward without usable gold counts as handled.
  const Case cases[] = {{"{\"gold\":12.9}", 182}, {"{\"gold\":0}", 182}, {"{\"gold\":-5}", 182},
                        {"{\"gems\":5}", 182},    {"not json", 182},    {"{\"gold\":\"7\"}", 182}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reward);
    // A fresh key for each case, since a reused one would be answered as already granted and hide
    // how the reward text was read.
    EXPECT_TRUE(provider.ApplyDirectReward("case-" + std::to_string(n++), c.reward));
    EXPECT_EQ(SampleSnapshotProvider::Coins(), c.coins);
  }
}

TEST_F(SampleTest, SnapshotOfAFreshInstallHasTheBaselineAndRoundTrips) {
  SampleSnapshotProvider provider;
  EXPECT_FALSE(provider.HasPersistableData("{}"));
  // Compared as exact text, which pins the member order as well as the defaults. A savedAt of 0
  // goes with an install that has not saved anything yet.
  const std::string baseline =
      "{\"schemaVersion\":1,\"progress\":{\"curLevel\":3,\"maxLevel\":3,\"tutorialStep\":5,\"currentSkinIndex\":0},"
      "\"flags\":{\"noAds\":false,\"itemUnlockStates\":{\"skin_a\":true},\"skinStates\":{\"skin_a\":2}},"
      "\"wallet\":{\"coins\":120,\"itemCounts\":{\"booster_1\":2},\"savedAt\":0},\"processedTransactions\":[],"
      "\"processedGrants\":[]}";
  EXPECT_EQ(provider.BuildSnapshot(), baseline);

  // Holds values that need tidying: curLevel 9.7 is cut to 9, and the empty, repeated and numeric
  // entries of processedTransactions are dropped, leaving a and b"q. The savedAt value does not
  // fit in 32 bits and must come back as given, not replaced by the time of applying.
  const std::string remote =
      "{\"schemaVersion\":1,\"progress\":{\"curLevel\":9.7,\"maxLevel\":11,\"tutorialStep\":6,\"currentSkinIndex\":1},"
      "\"flags\":{\"noAds\":true,\"itemUnlockStates\":{\"skin_a\":false},\"skinStates\":{\"skin_a\":4}},"
      "\"wallet\":{\"coins\":300,\"itemCounts\":{\"booster_1\":7},\"savedAt\":1767225600123},"
      "\"processedTransactions\":[\"a\",\"\",\"a\",5,\"b\\\"q\"],\"processedGrants\":[\"g\"]}";
  provider.ApplySnapshot(remote);
  EXPECT_TRUE(provider.HasPersistableData(""));
  EXPECT_EQ(provider.BuildSnapshot(),
            "{\"schemaVersion\":1,\"progress\":{\"curLevel\":9,\"maxLevel\":11,\"tutorialStep\":6,\"currentSkinIndex\":1},"
            "\"flags\":{\"noAds\":true,\"itemUnlockStates\":{\"skin_a\":false},\"skinStates\":{\"skin_a\":4}},"
            "\"wallet\":{\"coins\":300,\"itemCounts\":{\"booster_1\":7},\"savedAt\":1767225600123},"
            "\"processedTransactions\":[\"a\",\"b\\\"q\"],\"processedGrants\":[\"g\"]}");

  // A document without a wallet leaves the coins alone; one that is not an object is refused.
  provider.ApplySnapshot("{\"progress\":{\"curLevel\":4}}");
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 300);
  EXPECT_EQ(PlayerPrefs::GetInt("orsdk_sample.curLevel"), 4);
  EXPECT_THROW(provider.ApplySnapshot("[1]"), Kiln::FormatError);
  EXPECT_THROW(provider.ApplySnapshot("{"), Kiln::FormatError);
}

TEST_F(SampleTest, CatalogRegistrationTakesConsumablesOrNothing) {
  ASSERT_TRUE(OrvaneSdkKiln::Initialize("{}"));
  FakeNativeHostSdk& fake = factory.Last();
  struct Case {
    const char* name;
    const char* catalog;
    bool ok;
    const char* registered;  // when ok: the array handed over; otherwise the reason logged
  };
  // A product without an enabled member counts as enabled, while disabled and non-consumable ones
  // are left out of the registered array. One bad entry rejects the whole catalog, even when a
  // valid consumable stands before it. The last case gives no reason, so only the fixed start of
  // the warning is checked.
  const Case cases[] = {
      {"empty text", "", true, "[]"},
      {"all non-consumable", "{\"products\":[{\"productId\":\"a\",\"productKind\":\"non_consumable\"}]}", true, "[]"},
      {"mixed", "{\"products\":[{\"productId\":\"c\\\"1\",\"productKind\":\"consumable\"},"
                "{\"productId\":\"off\",\"productKind\":\"consumable\",\"enabled\":false},"
                "{\"productId\":\"n\",\"productKind\":\"non_consumable\"},"
                "{\"productId\":\"c2\",\"productKind\":\"consumable\",\"enabled\":true}]}",
       true, "[{\"productId\":\"c\\\"1\",\"productKind\":\"consumable\"},{\"productId\":\"c2\",\"productKind\":\"consumable\"}]"},
      {"unknown kind", "{\"products\":[{\"productId\":\"c\",\"productKind\":\"consumable\"},"
                       "{\"productId\":\"s\",\"productKind\":\"subscription\"}]}", false,
       "invalid store product entry"},
      {"missing id", "{\"products\":[{\"productKind\":\"consumable\"}]}", false, "invalid store product entry"},
      {"no products", "{\"items\":[]}", false, "store catalog has no products array"},
      {"not json", "{products", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake keeps its calls across cases, so a rejection is shown by an unchanged count, and
    // the log is cleared so that an earlier case's warning cannot satisfy this one.
    const int before = fake.CountOf("registerConsumableProducts");
    log.Clear();
    EXPECT_EQ(SampleKilnBootstrap::RegisterConsumableProductsFromCatalog(c.catalog), c.ok);
    if (c.ok) {
      EXPECT_EQ(fake.Calls().back(), std::string("registerConsumableProducts(") + c.registered + ")");
    } else {
      EXPECT_EQ(fake.CountOf("registerConsumableProducts"), before);
      EXPECT_TRUE(log.ContainsFragment(
          Kiln::LogLevel::Warning, std::string("[OrvaneSDK] store snapshot rejected; keeping the previous catalog: ") +
                                       c.registered));
    }
  }
}

TEST_F(SampleTest, StoreCatalogSnapshotFallsBackFromRemoteToCachedToShipped) {
  ASSERT_TRUE(OrvaneSdkKiln::Initialize("{}"));
  FakeNativeHostSdk& fake = factory.Last();
  const std::string remote = "{\"products\":[{\"productId\":\"r\",\"productKind\":\"consumable\"}]}";
  const std::string shipped = "{\"products\":[{\"productId\":\"f\",\"productKind\":\"consumable\"}]}";
  const std::string registeredShipped =
      "registerConsumableProducts([{\"productId\":\"f\",\"productKind\":\"consumable\"}])";
  const std::string registeredRemote =
      "registerConsumableProducts([{\"productId\":\"r\",\"productKind\":\"consumable\"}])";

  // A blank remote text with nothing cached yet falls through to the shipped catalog.
  EXPECT_TRUE(SampleKilnBootstrap::ApplyStoreCatalogSnapshot("  ", shipped));
  EXPECT_EQ(fake.Calls().back(), registeredShipped);
  EXPECT_TRUE(SampleKilnBootstrap::ApplyStoreCatalogSnapshot(remote, shipped));
  EXPECT_EQ(fake.Calls().back(), registeredRemote);
  EXPECT_EQ(PlayerPrefs::GetString(SampleKilnBootstrap::StoreCatalogCacheKey), remote);
  // Here products is an object instead of an array, so the remote is rejected. The copy cached by
  // the previous call is used ahead of the shipped one.
  EXPECT_TRUE(SampleKilnBootstrap::ApplyStoreCatalogSnapshot("{\"products\":{}}", shipped));  // cached wins
  EXPECT_EQ(fake.Calls().back(), registeredRemote);
  PlayerPrefs::DeleteKey(SampleKilnBootstrap::StoreCatalogCacheKey);
  // With no usable source left, the call still succeeds and registers an empty list.
  EXPECT_TRUE(SampleKilnBootstrap::ApplyStoreCatalogSnapshot("", "broken"));
  EXPECT_EQ(fake.Calls().back(), "registerConsumableProducts([])");
}

TEST_F(SampleTest, PurchaseResultReadsItsMembersWithDefaults) {
  PurchaseResult r = PurchaseResult::Parse(
      "{\"transactionKey\":\"tx\",\"productId\":\"p\",\"grantId\":\"g\",\"projection\":{\"b\":1,\"a\":[2]},"
      "\"rewardJson\":\"{\\\"gold\\\":5}\"}");
  EXPECT_EQ(r.TransactionKey, "tx");
  EXPECT_EQ(r.Source, "purchase");
  EXPECT_EQ(r.RewardJson, "{\"gold\":5}");
  EXPECT_EQ(r.GrantId.value_or("-"), "g");
  ASSERT_TRUE(r.ProjectionJson.has_value());
  // The reward may arrive as text in rewardJson or as an object in reward; both end up as JSON
  // text in RewardJson.
  PurchaseResult fromObject = PurchaseResult::Parse("{\"source\":\"redeem\",\"reward\":{\"gold\":3}}");
  EXPECT_EQ(fromObject.Source, "redeem");
  EXPECT_EQ(fromObject.RewardJson, "{\"gold\":3}");
  EXPECT_FALSE(fromObject.GrantId.has_value());
  EXPECT_FALSE(fromObject.ProjectionJson.has_value());
  // A document that is not an object yields the defaults and does not throw, unlike ApplySnapshot.
  PurchaseResult none = PurchaseResult::Parse("[]");
  EXPECT_EQ(none.TransactionKey, "");
  EXPECT_EQ(none.Source, "purchase");
}

class SampleBootstrapFlowTest : public SampleTest {
 protected:
  SampleKilnBootstrap* Boot() {
    Kiln::GameObject* object = Kiln::GameObject::Create("sample");
    auto* bootstrap = object->AddComponent<SampleKilnBootstrap>();
    // Initialization finishes some frames after the component is added, so frames are pumped until
    // it is done. EXPECT is used because the ASSERT macros cannot return from a function that has
    // a return value.
    EXPECT_TRUE(Pump([&] { return bootstrap->IsInitialized(); }));
    return bootstrap;
  }
  // rewardJson is a string that itself holds JSON, hence the double escaping. The key is pasted in
  // as it is, so it must not contain quotes or backslashes.
  std::string Verified(const std::string& key) {
    return "{\"transactionKey\":\"" + key + "\",\"productId\":\"sample.gold.50\",\"rewardJson\":\"{\\\"gold\\\":50}\"}";
  }
};

TEST_F(SampleBootstrapFlowTest, BootsFromTheShippedConfigurationAndGrantsAVerifiedPurchaseOnceAcrossARestart) {
  SampleKilnBootstrap* bootstrap = Boot();
  FakeNativeHostSdk* fake = &factory.Last();
  const auto calls = fake->Calls();
  // Stops the test here if the list is too short, since the lines below index and slice the first
  // five calls.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "attachKiln");
  EXPECT_NE(calls[1].find("\"googleWebClientId\""), std::string::npos);  // the shipped file's text
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.begin() + 5),
            (std::vector<std::string>{"installBuiltinUi", "setSnapshotProvider", "bootstrap"}));

  fake->SendEvent("PurchaseVerified", Verified("tx-1"));
  fake->SendEvent("PurchaseVerified", Verified("tx-1"));  // delivered twice
  Frame();
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 170);
  // Both deliveries are finished, although only the first one adds coins and asks for a cloud
  // save. A duplicate left unfinished would stay open on the native side.
  EXPECT_EQ(fake->CountOf("finishPurchase(tx-1,true)"), 2);
  EXPECT_EQ(fake->CountOf("saveCloudNow(purchase_result)"), 1);
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Info, "[OrvaneSDK] grant reward handled=True: {\"gold\":50}"));

  // A restart: a new component (empty in-memory set) over the same preference store.
  Kiln::Destroy(&bootstrap->GetGameObject());
  Frame();
  OrvaneSdkKiln::ResetForColdStart();
  PlayerPrefs::ResetStatic();
  Boot();
  // Booting again creates another bridge with its own fake, so the old pointer must be replaced.
  // Its call counts start at zero, which is why one finish is expected below.
  fake = &factory.Last();
  fake->SendEvent("PurchaseVerified", Verified("tx-1"));
  Frame();
  // The key was read back from the saved preferences, so the purchase is confirmed again without a
  // second 50.
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 170);
  EXPECT_EQ(fake->CountOf("finishPurchase(tx-1,true)"), 1);
  EXPECT_EQ(OrvaneSdkKiln::HandlerCount(), 1u);  // the destroyed component's handler is gone
}

// The ready line names the account by its short hash, never by the user id; without an account it names none.
TEST_F(SampleBootstrapFlowTest, ReadyAndExitEventsAreLoggedWithoutTheUserId) {
  Boot();
  FakeNativeHostSdk& fake = factory.Last();
  fake.userId = "player-1";
  fake.SendEvent("TermsRequired", "{}");
  fake.SendEvent("BootstrapReady", "{}");
  fake.SendEvent("BootstrapExitRequested", "{}");
  Frame();
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Info, "[OrvaneSDK] ready: 151e56acf6e97547"));
  EXPECT_FALSE(log.ContainsFragment(Kiln::LogLevel::Info, "player-1"));
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Info, "[OrvaneSDK] exit requested \xE2\x80\x94 host decides the action"));

  fake.userId.reset();
  fake.SendEvent("BootstrapReady", "{}");
  Frame();
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Info, "[OrvaneSDK] ready: "));
}

TEST_F(SampleBootstrapFlowTest, UnhandledVerificationStaysUnfinishedAndServerGrantsFinish) {
  Boot();
  FakeNativeHostSdk& fake = factory.Last();
  // Without a key the grant could not be recognised as a duplicate later, so it is reported as not
  // handled, adds no coins and is not finished.
  fake.SendEvent("PurchaseVerified", "{\"rewardJson\":\"{\\\"gold\\\":50}\"}");  // no transaction key
  // Server grants go another way: the sample adds no coins itself, logs the projection when there
  // is one and finishes the transaction on both deliveries.
  fake.SendEvent("ServerGrantResult", "{\"transactionKey\":\"tx-9\",\"grantId\":\"g-9\",\"projection\":{\"c\":1}}");
  fake.SendEvent("ServerGrantResult", "{\"transactionKey\":\"tx-9\",\"grantId\":\"g-9\"}");
  Frame();
  EXPECT_EQ(SampleSnapshotProvider::Coins(), 120);
  EXPECT_EQ(fake.CountOf("finishPurchase(,true)"), 0);
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Info, "[OrvaneSDK] grant reward handled=False: {\"gold\":50}"));
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Info, "[OrvaneSDK] refresh projection: {\"c\":1}"));
  EXPECT_EQ(fake.CountOf("finishPurchase(tx-9,true)"), 2);
}

TEST_F(SampleBootstrapFlowTest, LifecycleIsForwardedAndLogoutFallsBackToAnInProcessRestart) {
  SampleKilnBootstrap* bootstrap = Boot();
  FakeNativeHostSdk* fake = &factory.Last();
  bootstrap->OnApplicationFocus(false);
  bootstrap->OnApplicationPause(true);
  bootstrap->OnApplicationPause(false);
  bootstrap->OnApplicationQuit();
  const auto calls = fake->Calls();
  // Losing focus gives one pause; pausing gives pause and stop; resuming gives resume; quitting
  // gives pause, stop and destroy. That makes seven calls, compared from the end to skip those
  // made while booting.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 7, calls.end()),
            (std::vector<std::string>{"onHostPause", "onHostPause", "onHostStop", "onHostResume", "onHostPause",
                                      "onHostStop", "onHostDestroy"}));

  // Signed in and the SDK cannot restart: the account is kept.
  fake->signOutAndRestartRaises = true;
  bootstrap->RequestLogout();
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Warning, "[OrvaneSDK] sign out failed; the current account is kept"));
  EXPECT_TRUE(OrvaneSdkKiln::IsInitialized());

  // Signed out: the sample starts over in process with a new bridge.
  fake->signedIn = false;
  // The failing restart is still switched on, so being signed out is what selects the in-process
  // path this time.
  bootstrap->RequestLogout();
  EXPECT_FALSE(OrvaneSdkKiln::IsInitialized());
  // Waiting for a second fake as well as for initialization proves that a new bridge was built.
  // The single handler below shows that the same component did not register twice.
  EXPECT_TRUE(Pump([&] { return factory.made.size() == 2 && bootstrap->IsInitialized(); }));
  EXPECT_EQ(OrvaneSdkKiln::HandlerCount(), 1u);
}

TEST_F(SampleBootstrapFlowTest, MissingConfigurationIsLoggedOnceAndNothingIsInitialized) {
  Kiln::Application::SetAssetsPath(dataDir);  // holds no config folder
  Kiln::GameObject::Create("sample")->AddComponent<SampleKilnBootstrap>();
  // Ten frames give the load time to fail and would also let a repeated attempt show up in the log
  // count.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[OrvaneSDK] config load failed: HTTP/1.1 404 Not Found"));
  EXPECT_EQ(log.Count("[OrvaneSDK] config load"), 1u);  // no retry
  // No native SDK was even created, because initialization is not reached without a configuration.
  EXPECT_TRUE(factory.made.empty());
}

}  // namespace
}  // namespace OrvaneSDK::Testing
