#include "Sdk/Host/HostSaveStore.h"

#include <gtest/gtest.h>

#include "Base/HostAtomicFile.h"
#include "Save/SaveFixture.h"

namespace Velmora::Sdk {
namespace {

class HostSaveStoreKeysTest : public Testing::SaveFixture {};

// The purchase and redeem operations behave alike on their own sets; each case runs both.
struct KeyOps {
  const char* name;
  KeyRegistration (*Register)(const std::string&);
  void (*Rollback)(const std::string&, int64_t);
  bool (*IsProcessed)(const std::string&);
  bool (*IsOtherProcessed)(const std::string&);
};
const KeyOps kKeyOps[] = {
    {"purchase", HostSaveStore::RegisterPurchase, HostSaveStore::RollbackPurchase,
     HostSaveStore::IsPurchaseProcessed, HostSaveStore::IsRedeemProcessed},
    {"redeem", HostSaveStore::RegisterRedeem, HostSaveStore::RollbackRedeem, HostSaveStore::IsRedeemProcessed,
     HostSaveStore::IsPurchaseProcessed},
};

TEST_F(HostSaveStoreKeysTest, WithoutALoadedSaveNothingIsRegisteredOrProcessed) {
  for (const KeyOps& ops : kKeyOps) {
    SCOPED_TRACE(ops.name);
    KeyRegistration registration = ops.Register("tx-1");
    EXPECT_EQ(registration.Result, RegisterKeyResult::NotInitialized);
    EXPECT_EQ(registration.PreviousWalletUpdatedAt, 0);
    EXPECT_FALSE(ops.IsProcessed("tx-1"));
    ops.Rollback("tx-1", 5);  // nothing to roll back; must not fail
  }
  std::string error;
  EXPECT_FALSE(HostSaveStore::Commit(error));
}

TEST_F(HostSaveStoreKeysTest, RegisterMovesTheStampForwardAndRollbackPutsKeyAndStampBack) {
  for (const KeyOps& ops : kKeyOps) {
    SCOPED_TRACE(ops.name);
    SaveController::UnloadStatic();
    SaveController::Init(0, true, 0);
    clock->SetUtcNowUnixMs(1'700'000'000'000);
    std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
    ASSERT_NE(state, nullptr);
    state->walletUpdatedAt = 1'600'000'000'000;

    KeyRegistration first = ops.Register("tx-1");
    EXPECT_EQ(first.Result, RegisterKeyResult::Added);
    EXPECT_EQ(first.PreviousWalletUpdatedAt, 1'600'000'000'000);
    EXPECT_EQ(state->walletUpdatedAt, 1'700'000'000'000);
    EXPECT_TRUE(ops.IsProcessed("tx-1"));
    EXPECT_FALSE(ops.IsOtherProcessed("tx-1"));

    // A replay of the key is refused and leaves the stamp alone.
    KeyRegistration replay = ops.Register("tx-1");
    EXPECT_EQ(replay.Result, RegisterKeyResult::Duplicate);
    EXPECT_EQ(replay.PreviousWalletUpdatedAt, 1'700'000'000'000);
    EXPECT_EQ(state->walletUpdatedAt, 1'700'000'000'000);
    EXPECT_EQ(ops.Register("").Result, RegisterKeyResult::InvalidKey);
    EXPECT_FALSE(SaveController::IsSaveRequired());  // registration alone writes and marks nothing

    ops.Rollback("tx-1", first.PreviousWalletUpdatedAt);
    EXPECT_FALSE(ops.IsProcessed("tx-1"));
    EXPECT_EQ(state->walletUpdatedAt, 1'600'000'000'000);
    EXPECT_TRUE(SaveController::IsSaveRequired());
    // After a rollback the same key registers again.
    EXPECT_EQ(ops.Register("tx-1").Result, RegisterKeyResult::Added);
  }
}

TEST_F(HostSaveStoreKeysTest, CommitWritesTheKeyToDiskAndAFailedCommitKeepsTheSaveDirty) {
  SaveController::Init(0, true, 0);
  ASSERT_TRUE(HostSaveStore::RegisterPurchase("tx-committed").Added());
  std::string error;
  ASSERT_TRUE(HostSaveStore::Commit(error)) << error;
  EXPECT_FALSE(SaveController::IsSaveRequired());

  ASSERT_TRUE(HostSaveStore::RegisterRedeem("tx-unwritten").Added());
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  EXPECT_FALSE(HostSaveStore::Commit(error));
  EXPECT_NE(error.find("disk full"), std::string::npos) << error;
  EXPECT_TRUE(SaveController::IsSaveRequired());
  HostAtomicFile::WriteFailureInjector = nullptr;

  // A fresh start reads only what the successful commit wrote.
  SaveController::UnloadStatic();
  SaveController::Init(0, false, 0);
  EXPECT_TRUE(HostSaveStore::IsPurchaseProcessed("tx-committed"));
  EXPECT_FALSE(HostSaveStore::IsRedeemProcessed("tx-unwritten"));
}

}  // namespace
}  // namespace Velmora::Sdk
