/*
 * Tests the record that remembers processed purchase and redeem keys. Each set is stored as an
 * encoded blob with a count, while the plain lists remain for records of layout one and are
 * emptied by migration. The tests add, look up and remove keys, then check that blob, count and
 * decoded set agree, also after a trip through JSON. Others cover the size limit, the wallet stamp
 * and a blob that cannot be decoded. The last ones reach the record through HostSaveStore::State,
 * which needs a loaded save.
 */
#include "Sdk/Host/HostSdkSave.h"

#include <gtest/gtest.h>

#include <random>

#include "Engine/Clock.h"
#include "Engine/Log.h"
#include "Save/SaveFixture.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Base/RecordJson.h"

namespace Velmora::Sdk {
namespace {

// With a generator seeded by a fixed number the keys are the same on every run, so the point at
// which the limit is reached does not shift.
std::string RandomHex(std::mt19937_64& rng, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out(length, '0');
  for (char& c : out) c = digits[rng() % 16];
  return out;
}

// Compares the complete text, so renaming, reordering or adding a field fails here. Stored records
// are read back by these names.
TEST(HostSdkSaveTest, DefaultRecordJsonListsTheTenFieldsInOrder) {
  EXPECT_EQ(RecordJson::Write(HostSdkSave{}),
            "{\"schemaVersion\":2,\"kind\":\"velmora.sdk.state\",\"walletUpdatedAt\":0,"
            "\"processedPurchasesBlob\":\"\",\"processedPurchasesCount\":0,\"processedRedeemsBlob\":\"\","
            "\"processedRedeemsCount\":0,\"lastCommitAt\":0,\"processedPurchases\":[],\"processedRedeems\":[]}");
}

TEST(HostSdkSaveTest, AddHasRemoveKeepBlobCountAndSetTogether) {
  HostSdkSave state;
  EXPECT_EQ(state.TryAddProcessedPurchase("tx-1"), AddKeyResult::Added);
  EXPECT_EQ(state.TryAddProcessedPurchase("tx-1"), AddKeyResult::Duplicate);
  EXPECT_EQ(state.TryAddProcessedPurchase(""), AddKeyResult::InvalidKey);
  // The same text is accepted as a redeem although it is already a purchase, because the two sets
  // are independent.
  EXPECT_EQ(state.TryAddProcessedRedeem("tx-1"), AddKeyResult::Added);
  EXPECT_EQ(state.TryAddProcessedPurchase("tx-2"), AddKeyResult::Added);
  EXPECT_EQ(state.processedPurchasesCount, 2);
  EXPECT_EQ(state.processedRedeemsCount, 1);
  EXPECT_TRUE(state.HasProcessedPurchase("tx-2"));
  EXPECT_FALSE(state.HasProcessedPurchase(""));
  EXPECT_FALSE(state.HasProcessedRedeem("tx-2"));

  // A record read back from its JSON (no caches) sees the same sets.
  HostSdkSave copy = RecordJson::Read<HostSdkSave>(RecordJson::Write(state));
  EXPECT_TRUE(copy.HasProcessedPurchase("tx-1"));
  EXPECT_TRUE(copy.HasProcessedRedeem("tx-1"));

  EXPECT_TRUE(state.RemoveProcessedPurchase("tx-1"));
  EXPECT_FALSE(state.RemoveProcessedPurchase("tx-1"));
  EXPECT_FALSE(state.RemoveProcessedRedeem(""));
  EXPECT_EQ(state.processedPurchasesCount, 1);
  EXPECT_EQ(state.SnapshotProcessedPurchases(), std::vector<std::string>{"tx-2"});
  EXPECT_EQ(KeyBlob::Decode(state.processedPurchasesBlob), KeySet{"tx-2"});
  EXPECT_TRUE(state.RemoveProcessedPurchase("tx-2"));
  // Removing the last key leaves an empty string, as in a new record, and not the encoding of an
  // empty set.
  EXPECT_EQ(state.processedPurchasesBlob, "");
}

TEST(HostSdkSaveTest, KeyThatWouldPassTheLimitIsRefusedAndTheBlobStaysByteIdentical) {
  std::mt19937_64 rng(7);
  HostSdkSave state;
  // Fill close to the limit in one step (no limit applies there), then add until refused.
  std::vector<std::string> bulk;
  for (int i = 0; i < 130; ++i) bulk.push_back(RandomHex(rng, 2000));
  // 130 keys of 2000 characters go in at once. Adding them one by one would hit the limit check
  // each time, which this path skips, so the assertion below confirms that there is still room.
  state.ApplyLegacyKeys(bulk, {}, 0);
  ASSERT_LT(state.processedPurchasesBlob.size(), HostSdkSave::MaxBlobChars);
  AddKeyResult result = AddKeyResult::Added;
  int added = 0;
  while (result == AddKeyResult::Added) {
    result = state.TryAddProcessedPurchase(RandomHex(rng, 2000));
    if (result == AddKeyResult::Added) ++added;
    // Bounds the loop: if the limit were not enforced, the test would stop after 100 extra keys
    // and not run forever.
    ASSERT_LT(added, 100);
  }
  EXPECT_EQ(result, AddKeyResult::CapacityExceeded);
  EXPECT_LE(state.processedPurchasesBlob.size(), HostSdkSave::MaxBlobChars);
  // A refused key must leave no trace, so blob and count are kept here and compared after a second
  // refusal. A set that already held the refused key would report it as processed without ever
  // storing it.
  std::string before = state.processedPurchasesBlob;
  int32_t count = state.processedPurchasesCount;
  std::string refused = RandomHex(rng, 2000);
  EXPECT_EQ(state.TryAddProcessedPurchase(refused), AddKeyResult::CapacityExceeded);
  EXPECT_EQ(state.processedPurchasesBlob, before);
  EXPECT_EQ(state.processedPurchasesCount, count);
  EXPECT_FALSE(state.HasProcessedPurchase(refused));
  EXPECT_EQ(KeyBlob::Decode(state.processedPurchasesBlob).size(), static_cast<size_t>(count));
}

TEST(HostSdkSaveTest, LayoutOneRecordMigratesDistinctKeysIntoTheBlob) {
  // The list has four entries, but the repeated a and the empty text drop out, so two keys remain.
  const char* legacy =
      "{\"schemaVersion\":1,\"kind\":\"\",\"walletUpdatedAt\":5,\"processedPurchases\":[\"a\",\"b\",\"a\",\"\"],"
      "\"processedRedeems\":[\"r\"]}";
  // Explicit migration, and the lazy one on first set access.
  for (bool explicitMigration : {true, false}) {
    SCOPED_TRACE(explicitMigration);
    HostSdkSave state = RecordJson::Read<HostSdkSave>(legacy);
    if (explicitMigration) state.MigrateLegacy();
    // On the second pass this lookup is what triggers the migration, so it has to come before the
    // fields are read. Asking for a purchase converts the redeems too, as the checks on their blob
    // show.
    EXPECT_TRUE(state.HasProcessedPurchase("b"));
    EXPECT_EQ(KeyBlob::Decode(state.processedPurchasesBlob), (KeySet{"a", "b"}));
    EXPECT_EQ(state.processedPurchasesCount, 2);
    EXPECT_EQ(KeyBlob::Decode(state.processedRedeemsBlob), KeySet{"r"});
    EXPECT_EQ(state.processedRedeemsCount, 1);
    EXPECT_EQ(state.processedPurchases, std::vector<std::string>{});
    EXPECT_EQ(state.processedRedeems, std::vector<std::string>{});
    EXPECT_EQ(state.schemaVersion, 2);
    EXPECT_EQ(state.kind, "velmora.sdk.state");
    EXPECT_EQ(state.walletUpdatedAt, 5);
  }
}

// When both forms are present the blob wins and the old list is thrown away, not merged. The
// version is set back to 1 to give the record the look of an old one.
TEST(HostSdkSaveTest, MigrationDiscardsLegacyKeysWhenABlobExists) {
  HostSdkSave state;
  state.TryAddProcessedPurchase("kept");
  state.processedPurchases = std::vector<std::string>{"dropped"};
  state.schemaVersion = 1;
  state.MigrateLegacy();
  EXPECT_EQ(state.SnapshotProcessedPurchases(), std::vector<std::string>{"kept"});
  EXPECT_EQ(state.processedPurchases, std::vector<std::string>{});
}

// New keys join those already present: r2 next to r1 makes two. The stamp becomes the larger of
// the two values, so 50 leaves 100 in place and 200 replaces it.
TEST(HostSdkSaveTest, ApplyLegacyKeysAddsToTheSetsAndKeepsTheLaterWalletStamp) {
  HostSdkSave state;
  state.TryAddProcessedRedeem("r1");
  state.walletUpdatedAt = 100;
  state.ApplyLegacyKeys({"p1", "", "p1"}, {"r2"}, 50);
  EXPECT_EQ(KeyBlob::Decode(state.processedPurchasesBlob), KeySet{"p1"});
  EXPECT_EQ(state.processedRedeemsCount, 2);
  EXPECT_TRUE(state.HasProcessedRedeem("r1"));
  EXPECT_EQ(state.walletUpdatedAt, 100);
  state.ApplyLegacyKeys({}, {}, 200);
  EXPECT_EQ(state.walletUpdatedAt, 200);
}

// The new stamp is the larger of the current time and the stored stamp plus one. Stored 10 ms back
// it becomes now; stored 5000 ms ahead it becomes now + 5001, so two changes never share a stamp
// even if the clock stands still or is set back.
TEST(HostSdkSaveTest, TouchWalletNeverGoesBackwards) {
  Kiln::ScopedFakeClock clock;
  const int64_t now = clock->UtcNowUnixMs();
  struct Case {
    const char* name;
    int64_t stored;
    int64_t expected;
  };
  const Case cases[] = {
      {"clock ahead", now - 10, now},
      {"same millisecond", now, now + 1},
      {"clock behind", now + 5000, now + 5001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostSdkSave state;
    state.walletUpdatedAt = c.stored;
    state.TouchWallet();
    EXPECT_EQ(state.walletUpdatedAt, c.expected);
    EXPECT_EQ(state.lastCommitAt, c.expected);
  }
  HostSdkSave twice;
  twice.TouchWallet();
  int64_t first = twice.walletUpdatedAt;
  twice.TouchWallet();
  EXPECT_GT(twice.walletUpdatedAt, first);
}

// Reading does not repair anything: the unreadable text stays until a key is added. That add
// starts from an empty set, so the count becomes 1 and not 4.
TEST(HostSdkSaveTest, CorruptBlobReadsAsEmptyIsLoggedAndIsReplacedByTheNextAdd) {
  Kiln::LogCapture log;
  HostSdkSave state;
  state.processedPurchasesBlob = "random text, not a blob";
  state.processedPurchasesCount = 3;
  EXPECT_FALSE(state.HasProcessedPurchase("x"));
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[Velmora][SDK] processed key blob is corrupted: FormatError"));
  EXPECT_EQ(state.processedPurchasesBlob, "random text, not a blob");
  EXPECT_EQ(state.TryAddProcessedPurchase("x"), AddKeyResult::Added);
  EXPECT_EQ(KeyBlob::Decode(state.processedPurchasesBlob), KeySet{"x"});
  EXPECT_EQ(state.processedPurchasesCount, 1);
}

// The value 9 lies outside the enum and shows the fallback: a result the mapping does not know
// becomes NotInitialized, so it cannot pass for Added.
TEST(HostSdkSaveTest, RegisterResultMapping) {
  const std::pair<AddKeyResult, RegisterKeyResult> cases[] = {
      {AddKeyResult::Added, RegisterKeyResult::Added},
      {AddKeyResult::Duplicate, RegisterKeyResult::Duplicate},
      {AddKeyResult::CapacityExceeded, RegisterKeyResult::CapacityExceeded},
      {AddKeyResult::InvalidKey, RegisterKeyResult::InvalidKey},
      {static_cast<AddKeyResult>(9), RegisterKeyResult::NotInitialized},
  };
  for (const auto& [add, expected] : cases) EXPECT_EQ(ToRegisterKeyResult(add), expected);
  KeyRegistration registration{RegisterKeyResult::Added, 12};
  EXPECT_TRUE(registration.Added());
  // The outer parentheses are needed because the preprocessor would split the macro argument at
  // the comma inside the braces.
  EXPECT_FALSE((KeyRegistration{RegisterKeyResult::Duplicate, 0}).Added());
}

class HostSaveStoreStateTest : public Testing::SaveFixture {};

TEST_F(HostSaveStoreStateTest, StateIsTheMigratedLiveRecordOnlyWhileASaveIsLoaded) {
  EXPECT_EQ(HostSaveStore::State(), nullptr);
  SaveController::Init(0, true, 0);
  std::shared_ptr<GlobalSave> store = SaveController::Current();
  // The old record is put in before State is first called, so that call has to read and migrate
  // it. The later call must return the same object, not a second copy.
  store->AddContainer(SaveKeyHash("velmora_sdk_state"), "{\"schemaVersion\":1,\"processedRedeems\":[\"r\"]}");
  std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->schemaVersion, 2);
  EXPECT_EQ(state->processedRedeemsCount, 1);
  EXPECT_EQ(HostSaveStore::State(), state);
}

TEST_F(HostSaveStoreStateTest, UnreadableContainerMakesStateUnavailable) {
  SaveController::Init(0, true, 0);
  // Valid JSON of the wrong shape, an array where an object is expected. State answers nullptr and
  // logs the error type instead of letting the exception out.
  SaveController::Current()->AddContainer(SaveKeyHash("velmora_sdk_state"), "[\"not a record\"]");
  EXPECT_EQ(HostSaveStore::State(), nullptr);
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[Velmora][SDK] host state save is unavailable: FormatError"));
}

}  // namespace
}  // namespace Velmora::Sdk
