/*
 * Checks that a reward is credited once per transaction key, and that coins and key reach the save
 * together or not at all. The grant methods check key and totals, commit through the save and
 * report a GrantOutcome. TryMerge, tested without a fixture, joins a local reward list with what
 * the server adds. The wallet is static state, so it has to be initialised again after a restart.
 */
#include "Sdk/Commerce/RewardGrantService.h"

#include <gtest/gtest.h>

#include "Base/HostAtomicFile.h"
#include "Progression/CurrencyController.h"
#include "Progression/ProgressionFixture.h"
#include "Sdk/Host/HostSaveStore.h"

namespace Velmora::Sdk {
namespace {

class RewardGrantServiceTest : public Testing::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    // Runs after the base setup, which the wallet builds on, and gives a new save 100 coins.
    CurrencyController::Init(*CoinsDatabase(100));
  }
  void TearDown() override {
    HostAtomicFile::WriteFailureInjector = nullptr;
    ProgressionTest::TearDown();
  }
  static int32_t Coins() { return CurrencyController::Get(CurrencyType::Coins); }
  // Restarts on the same data directory and reloads the wallet from the file.
  void Restart() {
    KillAndRestart();
    // The default passed in is 100 again, so a balance of 600 afterwards must have come from the
    // file.
    CurrencyController::Init(*CoinsDatabase(100));
  }
};

TEST_F(RewardGrantServiceTest, SameKeyGrantsOnceAcrossRestartsAndSetsAreIndependent) {
  const std::vector<RewardEntry> reward{{1, 500}};
  EXPECT_EQ(RewardGrantService::GrantPurchase("txn-1", reward, false), GrantOutcome::Granted);
  EXPECT_EQ(RewardGrantService::GrantPurchase("txn-1", reward, false), GrantOutcome::AlreadyProcessed);
  EXPECT_EQ(Coins(), 600);
  Restart();
  EXPECT_EQ(Coins(), 600);  // the coins and the key reached the disk together
  EXPECT_EQ(RewardGrantService::GrantPurchase("txn-1", reward, false), GrantOutcome::AlreadyProcessed);
  // Purchases and redeems remember their keys separately, so the same key is new here: 600 + 500 =
  // 1100.
  EXPECT_EQ(RewardGrantService::GrantRedeem("txn-1", reward, false), GrantOutcome::Granted);
  EXPECT_EQ(Coins(), 1100);
  EXPECT_EQ(RewardGrantService::GrantPurchase("", reward, false), GrantOutcome::InvalidReward);
}

TEST_F(RewardGrantServiceTest, OverflowIsCheckedOnTheSummedTotalsBeforeTheKeyIsRegistered) {
  // Leaves room for 2147483647 - 2147483600 = 47 coins. Both lists below ask for 100 in total and
  // are refused.
  CurrencyController::Set(CurrencyType::Coins, 2147483600);
  for (const auto& reward : {std::vector<RewardEntry>{{1, 100}}, std::vector<RewardEntry>{{1, 50}, {1, 50}}}) {
    EXPECT_EQ(RewardGrantService::GrantPurchase("txn-big", reward, false), GrantOutcome::Overflow);
  }
  EXPECT_FALSE(HostSaveStore::IsPurchaseProcessed("txn-big"));
  EXPECT_EQ(Coins(), 2147483600);
  // The refused attempts left the key unregistered, so it can still be granted, and 47 lands
  // exactly on the int32 maximum.
  EXPECT_EQ(RewardGrantService::GrantPurchase("txn-big", {{1, 47}}, false), GrantOutcome::Granted);
  EXPECT_EQ(Coins(), 2147483647);
}

TEST_F(RewardGrantServiceTest, FailedWriteUndoesCoinsAndKeySoALaterAttemptGrants) {
  int changes = 0;
  const int id = CurrencyController::SubscribeGlobalCallback([&](Currency&, int32_t) { ++changes; });
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  EXPECT_EQ(RewardGrantService::GrantPurchase("txn-2", {{1, 250}}, true), GrantOutcome::SaveFailed);
  EXPECT_EQ(Coins(), 100);
  EXPECT_FALSE(HostSaveStore::IsPurchaseProcessed("txn-2"));
  // Listeners are not told about coins that are taken back, so the one change counted below
  // belongs to the successful grant.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Logs().Count("[Velmora][SDK] reward commit failed: "), 1u);

  HostAtomicFile::WriteFailureInjector = nullptr;
  EXPECT_EQ(RewardGrantService::GrantPurchase("txn-2", {{1, 250}}, true), GrantOutcome::Granted);
  EXPECT_EQ(Coins(), 350);
  EXPECT_EQ(changes, 1);
  // The callback holds a reference to the local counter and must not outlive this test.
  CurrencyController::UnsubscribeGlobalCallback(id);
}

TEST_F(RewardGrantServiceTest, WithoutASaveNothingIsGranted) {
  SaveController::UnloadStatic();
  EXPECT_EQ(RewardGrantService::GrantPurchase("txn-3", {{1, 1}}, false), GrantOutcome::NotInitialized);
}

TEST(RewardMergeTest, ServerRewardsOnlyAddToALocalList) {
  std::vector<RewardEntry> merged;
  const std::vector<RewardEntry> local{{1, 100}};
  const std::vector<RewardEntry> server{{1, 20}};
  EXPECT_TRUE(RewardGrantService::TryMerge(&local, &server, merged));
  EXPECT_EQ(merged, (std::vector<RewardEntry>{{1, 120}}));
  EXPECT_TRUE(RewardGrantService::TryMerge(&local, nullptr, merged));
  EXPECT_EQ(merged, local);
  const std::vector<RewardEntry> empty;
  // A server list alone is not enough: an empty or null local list makes the merge fail.
  EXPECT_FALSE(RewardGrantService::TryMerge(&empty, &server, merged));
  EXPECT_FALSE(RewardGrantService::TryMerge(nullptr, &server, merged));
  const std::vector<RewardEntry> huge{{1, 2147483647}};
  EXPECT_FALSE(RewardGrantService::TryMerge(&huge, &server, merged));
  // merged held the local list after the last success, so finding it empty shows that a failed
  // merge clears its output.
  EXPECT_TRUE(merged.empty());
}

}  // namespace
}  // namespace Velmora::Sdk
