#include "Sdk/Commerce/PurchaseService.h"

#include <gtest/gtest.h>

#include "Base/HostAtomicFile.h"
#include "Sdk/Commerce/CommerceFixture.h"
#include "Sdk/Commerce/StoreCatalog.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/SdkToast.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Velmora::Sdk::Testing {
namespace {

class PurchaseServiceTest : public CommerceTest {
 protected:
  void TearDown() override {
    HostAtomicFile::WriteFailureInjector = nullptr;
    CommerceTest::TearDown();
  }
  static StoreOffer Offer(int32_t coins = 500, const std::string& productId = "coins.small") {
    StoreOffer offer;
    offer.ProductId = productId;
    offer.Rewards = {{1, coins}};
    offer.RewardsJson = "{\"1\":" + std::to_string(coins) + "}";
    return offer;
  }
  // Starts a purchase and returns its client purchase id.
  std::string Begin(const StoreOffer& offer) {
    EXPECT_TRUE(PurchaseService::BeginPurchase(&offer));
    return PurchaseService::ActiveClientPurchaseId().value_or("");
  }
  static std::string Verified(const std::string& cpid, const std::string& key, const std::string& extra = "",
                              const std::string& productId = "coins.small",
                              const std::string& authority = ",\"authorityMode\":\"DIRECT_GAMECENTER\"") {
    return "{\"transactionKey\":\"" + key + "\",\"productId\":\"" + productId + "\",\"clientPurchaseId\":\"" + cpid +
           "\"" + authority + extra + "}";
  }
  static std::string Ids(const std::string& cpid, const std::string& extra = "") {
    return "{\"clientPurchaseId\":\"" + cpid + "\",\"productId\":\"coins.small\"" + extra + "}";
  }
  static int Coins() { return CurrencyController::Get(CurrencyType::Coins); }
  static int Finished(const std::string& key, bool handled) {
    return FakeNative()->CountOf(std::string("finishPurchase(") + key + (handled ? ",true)" : ",false)"));
  }
  static int Telemetry(const std::string& result) {
    int n = 0;
    for (const std::string& call : FakeNative()->Calls()) {
      if (call.rfind("trackEvent(host_purchase_result,{\"result\":\"" + result + "\"", 0) == 0) ++n;
    }
    return n;
  }
};

TEST_F(PurchaseServiceTest, AVerifiedPurchaseGrantsTheSnapshotPlusServerExtraOnceAndTheReplayNothing) {
  const std::string cpid = Begin(Offer(500));
  ASSERT_EQ(cpid.size(), 32u);
  EXPECT_TRUE(PurchaseService::IsBusy());
  auto entry = HostJournal::Find("purchase", cpid);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, "created");
  EXPECT_EQ(entry->rewardsJson, "{\"1\":500}");
  EXPECT_EQ(entry->accountHash, AccountScope::Hash("player-one"));
  EXPECT_EQ(FakeNative()->CountOf("startConsumablePurchase(coins.small," + cpid + ")"), 1);

  PurchaseService::HandleEvent("PurchaseVerified", Verified(cpid, "txn-1", ",\"rewardJson\":{\"coins\":50}"));
  // 100 at the start, 500 from the journal snapshot and 50 from the server's rewardJson make 650.
  EXPECT_EQ(Coins(), 650);
  EXPECT_FALSE(PurchaseService::IsBusy());
  EXPECT_EQ(HostJournal::Find("purchase", cpid), nullptr);
  EXPECT_EQ(Finished("txn-1", true), 1);
  EXPECT_EQ(Telemetry("granted"), 1);
  EXPECT_TRUE(ToastShown(SdkToast::PaymentSuccess));

  // The journal entry is already gone, so the remembered transaction key is what stops a second
  // grant. The order is still finished as handled.
  PurchaseService::HandleEvent("PurchaseVerified", Verified(cpid, "txn-1", ",\"rewardJson\":{\"coins\":50}"));
  EXPECT_EQ(Coins(), 650);
  EXPECT_EQ(Finished("txn-1", true), 2);
  EXPECT_EQ(Telemetry("duplicate"), 1);
  // finishPurchase passes the raw key followed by a comma. Searching for the key plus a closing
  // quote therefore looks at JSON arguments such as telemetry, where no string may end in the raw
  // key.
  for (const std::string& call : FakeNative()->Calls()) EXPECT_EQ(call.find("txn-1\""), std::string::npos) << call;
}

TEST_F(PurchaseServiceTest, PlatformCallsThatRaiseAfterTheGrantDoNotCutItShort) {
  // The order cannot be finished: the grant stands, the store is freed, and the redelivery pays nothing.
  FakeNative()->finishPurchaseRaises = true;
  const std::string first = Begin(Offer());
  PurchaseService::HandleEvent("PurchaseVerified", Verified(first, "txn-finish"));
  EXPECT_EQ(Coins(), 600);
  EXPECT_FALSE(PurchaseService::IsBusy());
  EXPECT_TRUE(ToastShown(SdkToast::PaymentSuccess));
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "[Velmora][SDK] purchase finish could not be sent: "));
  FakeNative()->finishPurchaseRaises = false;
  PurchaseService::HandleEvent("PurchaseVerified", Verified(first, "txn-finish"));
  EXPECT_EQ(Coins(), 600);
  EXPECT_EQ(Finished("txn-finish", true), 2);

  // The cloud save request raises.
  const int requested = FakeNative()->CountEvents("host_cloud_save_requested");
  FakeNative()->cloudSaveRaises = true;
  Brindle::Toast::ClearByKey(SdkToast::PaymentMergeKey);
  const std::string cpid = Begin(Offer());
  PurchaseService::HandleEvent("PurchaseVerified", Verified(cpid, "txn-cloud"));
  EXPECT_EQ(Coins(), 1100);
  EXPECT_EQ(Finished("txn-cloud", true), 1);
  EXPECT_FALSE(PurchaseService::IsBusy()) << "the store is free again";
  EXPECT_TRUE(ToastShown(SdkToast::PaymentSuccess));
  EXPECT_EQ(Telemetry("granted"), 2);
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Warning, "[Velmora][SDK] cloud save request failed: "));
  EXPECT_EQ(FakeNative()->CountEvents("host_cloud_save_requested"), requested) << "nothing was requested";
}

TEST_F(PurchaseServiceTest, StartsAreRefusedWhileBusyAndWhenTheJournalCannotBeWritten) {
  const StoreOffer offer = Offer();
  Begin(offer);
  EXPECT_FALSE(PurchaseService::BeginPurchase(&offer));
  EXPECT_EQ(HostJournal::All("purchase").size(), 1u);
  EXPECT_TRUE(ToastShown(SdkToast::PaymentUnableToStart));
  EXPECT_FALSE(PurchaseService::BeginPurchase(nullptr));

  PurchaseService::Reset();
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  EXPECT_FALSE(PurchaseService::BeginPurchase(&offer));
  EXPECT_EQ(FakeNative()->CountOf("startConsumablePurchase"), 1);
  EXPECT_GT(Logs().Count("[Velmora][SDK] purchase snapshot persist failed: "), 0u);

  // A platform call that raises is a start that did not happen: no entry stays, the player is told.
  HostAtomicFile::WriteFailureInjector = nullptr;
  FakeNative()->startConsumablePurchaseRaises = true;
  Brindle::Toast::ClearByKey(SdkToast::PaymentMergeKey);
  EXPECT_FALSE(PurchaseService::BeginPurchase(&offer));
  EXPECT_EQ(HostJournal::All("purchase").size(), 1u) << "only the first purchase's entry";
  EXPECT_FALSE(PurchaseService::IsBusy());
  EXPECT_TRUE(ToastShown(SdkToast::PaymentUnableToStart));
  EXPECT_EQ(Logs().Count("billing unavailable"), 0u) << "the error's type name only";
}

TEST_F(PurchaseServiceTest, VerificationsTheGameCannotTrustMoveNoCoins) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& cpid)> payload;
    // Concerns the purchase begun in the loop, not the one the payload names; in the last case the
    // two differ.
    bool entryStays;
    const char* orphanReason;
  };
  const Case cases[] = {
      {"authority absent", [](const std::string& c) { return Verified(c, "k1", "", "coins.small", ""); }, true,
       "authority_or_snapshot_mismatch"},
      {"product differs", [](const std::string& c) { return Verified(c, "k2", "", "coins.big"); }, true,
       "authority_or_snapshot_mismatch"},
      {"never started here", [](const std::string&) { return Verified("feedbeef", "k3", ",\"rewardJson\":{\"coins\":9}"); },
       true, "snapshot_missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PurchaseService::Reset();
    const std::string cpid = Begin(Offer());
    const std::string payload = c.payload(cpid);
    // The text {"transactionKey":" is 19 characters long, so the key starts at offset 19. The
    // length 2 fits k1 to k3, and a longer key would be cut.
    const std::string key = payload.substr(19, 2);
    PurchaseService::HandleEvent("PurchaseVerified", payload);
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(Finished(key, false), 1);
    EXPECT_EQ(HostJournal::Find("purchase", cpid) != nullptr, c.entryStays);
    EXPECT_GT(Logs().Count(std::string("purchase order kept for manual handling: reason=") + c.orphanReason), 0u);
    EXPECT_TRUE(ToastShown(SdkToast::PaymentRewardFailed) || std::string(c.name) == "never started here");
  }
  // Begun under one account, verified under another.
  PurchaseService::Reset();
  const std::string cpid = Begin(Offer());
  FakeNative()->userId = "player-two";
  // Capture takes over the new user id, while the journal entry keeps the hash of player-one, so
  // entry and current account now disagree.
  AccountScope::Capture();
  PurchaseService::HandleEvent("PurchaseVerified", Verified(cpid, "k4"));
  EXPECT_EQ(Coins(), 100);
  EXPECT_EQ(Finished("k4", false), 1);
  // A cancel normally removes the entry. Here it must not, or the grant to player-one below would
  // have no snapshot.
  PurchaseService::HandleEvent("PurchaseCanceled", Ids(cpid));
  EXPECT_NE(HostJournal::Find("purchase", cpid), nullptr);
  EXPECT_GT(Logs().Count("canceled event for a purchase owned by another account; kept."), 0u);
  // Back under its own account it is granted.
  FakeNative()->userId = "player-one";
  AccountScope::Capture();
  PurchaseService::HandleEvent("PurchaseVerified", Verified(cpid, "k4"));
  // 100 + 500. The refused attempt did not register k4 as processed, otherwise this delivery would
  // count as a duplicate.
  EXPECT_EQ(Coins(), 600);
}

TEST_F(PurchaseServiceTest, AFailedSaveKeepsTheEntryAndALaterDeliveryGrants) {
  const std::string cpid = Begin(Offer(500));
  // A non-empty return is the write error, an empty one lets the write through. Just the paths
  // containing "save" fail, so the journal stays writable while the reward commit does not.
  HostAtomicFile::WriteFailureInjector = [](const std::string& temp) {
    return temp.find("save") != std::string::npos ? std::string("disk full") : std::string();
  };
  PurchaseService::HandleEvent("PurchaseVerified", Verified(cpid, "k5", ",\"reward\":\"not json\""));
  EXPECT_EQ(Coins(), 100);
  EXPECT_EQ(Finished("k5", false), 1);
  EXPECT_EQ(HostJournal::Find("purchase", cpid)->state, "created");
  EXPECT_EQ(Telemetry("save_failed"), 1);
  EXPECT_TRUE(ToastShown(SdkToast::PaymentRewardFailed));
  EXPECT_GT(Logs().Count("verified reward payload is unreadable; local rewards only."), 0u);
  HostAtomicFile::WriteFailureInjector = nullptr;
  // The unreadable server extra is dropped without failing the order, so the retry grants the
  // local 500 alone.
  PurchaseService::HandleEvent("PurchaseVerified", Verified(cpid, "k5", ",\"reward\":\"not json\""));
  EXPECT_EQ(Coins(), 600);
  EXPECT_EQ(Finished("k5", true), 1);
}

TEST_F(PurchaseServiceTest, PendingCanceledAndFailedStartsGrantNothingAndReleaseTheStore) {
  int stateChanges = 0;
  // A lambda without captures is needed for the conversion to a function pointer, so it reaches
  // the local counter through this static pointer.
  static int* counter = nullptr;
  counter = &stateChanges;
  const SimpleCallback onChange(+[] { ++*counter; });
  PurchaseService::AddStateChanged(onChange);

  std::string cpid = Begin(Offer());
  PurchaseService::HandleEvent("PurchasePending", Ids(cpid));
  EXPECT_FALSE(PurchaseService::IsBusy());
  EXPECT_EQ(HostJournal::Find("purchase", cpid)->state, "pending");
  EXPECT_EQ(Coins(), 100);
  EXPECT_EQ(stateChanges, 2);

  cpid = Begin(Offer());
  PurchaseService::HandleEvent("PurchaseCanceled", Ids(cpid));
  EXPECT_EQ(HostJournal::Find("purchase", cpid), nullptr);
  EXPECT_TRUE(ToastShown(SdkToast::PaymentCanceled));

  cpid = Begin(Offer());
  PurchaseService::HandleEvent("PurchaseStartFailed", Ids(cpid, ",\"errorCode\":\"BILLING\",\"billingResponseCode\":3"));
  // Unlike a cancel, a failed start keeps its entry, marked with the new state.
  EXPECT_EQ(HostJournal::Find("purchase", cpid)->state, "failed");
  EXPECT_TRUE(ToastShown(SdkToast::PaymentError));

  cpid = Begin(Offer());
  PurchaseService::HandleEvent("RecoveryStateChanged", "{\"chain\":\"purchase\",\"attempt\":0}");
  EXPECT_TRUE(PurchaseService::IsBusy());
  PurchaseService::HandleEvent("PurchaseStarted", Ids("someone-else"));
  PurchaseService::HandleEvent("PurchasePending", Ids("someone-else"));
  EXPECT_TRUE(PurchaseService::IsBusy());  // events about other purchases leave the busy state alone
  // Attempt 0 of the purchase chain left the service busy above; this chain releases it, although
  // the event names no purchase.
  PurchaseService::HandleEvent("RecoveryStateChanged", "{\"chain\":\"proxy_pending\"}");
  EXPECT_FALSE(PurchaseService::IsBusy());
  PurchaseService::HandleEvent("PurchaseVerified", "not json");
  EXPECT_GT(Logs().Count("[Velmora][SDK] purchase payload is not valid json."), 0u);
  EXPECT_GT(Logs().Count("[Velmora][SDK] PurchaseVerified payload is not an object."), 0u);
  EXPECT_EQ(Coins(), 100);
  // The callback writes through a pointer to a local of this test, so it must be removed before
  // the function returns.
  PurchaseService::RemoveStateChanged(onChange);
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
