// A grant whose save meets a full or failing disk at any system call of its write: the failure is reported,
// the wallet and the key are as before (in memory and on disk), and the next attempt grants exactly once.
// A fault the write survives (a directory sync after the file is in place) is a grant that reached the disk.

#include <gtest/gtest.h>

#include "Progression/CurrencyController.h"
#include "Progression/ProgressionFixture.h"
#include "Sdk/Commerce/RewardGrantService.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Support/StepFaults.h"

namespace Velmora::Sdk {
namespace {

using Velmora::Testing::ScopedStepFault;

class GrantFaultMatrixTest : public Testing::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    CurrencyController::Init(*CoinsDatabase(100));
  }
  static int32_t Coins() { return CurrencyController::Get(CurrencyType::Coins); }
  void Restart() {
    KillAndRestart();
    CurrencyController::Init(*CoinsDatabase(100));
  }
};

TEST_F(GrantFaultMatrixTest, EveryFailedCallOfTheSaveLeavesTheGrantUndoneOrWhole) {
  const std::vector<RewardEntry> reward{{1, 250}};
  // A first grant, so the save file and its backup exist and every later write is a replace.
  ASSERT_EQ(RewardGrantService::GrantPurchase("txn-first", reward, false), GrantOutcome::Granted);
  int calls = 0;
  {
    ScopedStepFault counting;
    ASSERT_EQ(RewardGrantService::GrantPurchase("txn-count", reward, false), GrantOutcome::Granted);
    calls = counting.Calls();
  }
  ASSERT_GE(calls, 6);  // create, write, sync, close, two renames, directory sync
  int expected = Coins();
  int cases = 0;
  for (int at = 0; at < calls; ++at) {
    for (ScopedStepFault::Kind kind : ScopedStepFault::Kinds) {
      const std::string key = "txn-" + std::to_string(at) + "-" + std::to_string(static_cast<int>(kind));
      GrantOutcome outcome;
      std::string fault;
      {
        ScopedStepFault failing(at, kind);
        outcome = RewardGrantService::GrantPurchase(key, reward, false);
        fault = failing.Description();
        if (!failing.Fired()) continue;
      }
      SCOPED_TRACE(fault);
      ++cases;
      ASSERT_TRUE(outcome == GrantOutcome::SaveFailed || outcome == GrantOutcome::Granted) << GrantOutcomeName(outcome);
      if (outcome == GrantOutcome::SaveFailed) {
        EXPECT_EQ(Coins(), expected);
        EXPECT_FALSE(HostSaveStore::IsPurchaseProcessed(key));
        Restart();
        EXPECT_EQ(Coins(), expected) << "a failed grant must not reach the disk";
        EXPECT_FALSE(HostSaveStore::IsPurchaseProcessed(key));
        ASSERT_EQ(RewardGrantService::GrantPurchase(key, reward, false), GrantOutcome::Granted);
      }
      expected += 250;
      Restart();
      EXPECT_EQ(Coins(), expected) << "a granted reward must be on disk";
      EXPECT_EQ(RewardGrantService::GrantPurchase(key, reward, false), GrantOutcome::AlreadyProcessed);
      EXPECT_EQ(Coins(), expected);
    }
  }
  EXPECT_GE(cases, calls * 2);
}

}  // namespace
}  // namespace Velmora::Sdk
