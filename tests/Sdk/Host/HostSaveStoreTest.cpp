#include "Sdk/Host/HostSaveStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Base/HostAtomicFile.h"
#include "Base/RecordJson.h"
#include "Framework/AudioSaveStorage.h"
#include "Game/LevelSave.h"
#include "Progression/ProgressionFixture.h"
#include "Save/SaveFixture.h"
#include "Save/Serializer.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/HostProjection.h"
#include "Sdk/Host/HostSnapshotProvider.h"
#include "Sdk/Host/SdkHost.h"
#include "UI/Services/Haptic/Haptic.h"
#include "Support/TestApp.h"

namespace Velmora::Sdk {
namespace {

// The fixture leaves the save unloaded, and each test decides when SaveController::Init runs. The
// first test depends on that, since it checks the answers given before any Init.
class HostSaveStoreKeysTest : public Testing::SaveFixture {};

// The purchase and redeem operations behave alike on their own sets; each case runs both.
struct KeyOps {
  // Used as the trace label, so a failure tells which of the two key sets was being run.
  const char* name;
  KeyRegistration (*Register)(const std::string&);
  void (*Rollback)(const std::string&, int64_t);
  bool (*IsProcessed)(const std::string&);
  // Looks the key up in the opposite set, so that a test can show that a registration does not
  // leak from purchases into redeems or back.
  bool (*IsOtherProcessed)(const std::string&);
};
// The last two entries of each row are swapped against the other row. A new pair of operations
// needs its own row, with the last function pointing at a set it must not touch.
const KeyOps kKeyOps[] = {
    {"purchase", HostSaveStore::RegisterPurchase, HostSaveStore::RollbackPurchase,
     HostSaveStore::IsPurchaseProcessed, HostSaveStore::IsRedeemProcessed},
    {"redeem", HostSaveStore::RegisterRedeem, HostSaveStore::RollbackRedeem, HostSaveStore::IsRedeemProcessed,
     HostSaveStore::IsPurchaseProcessed},
};

// Without a save there is no record to hold keys, so Register reports NotInitialized with a
// previous stamp of 0 instead of throwing, and Commit returns false.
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
    // Unloading at the start of each pass gives the redeem pass a new save. Otherwise it would
    // inherit the stamp and the rollback's dirty flag from the purchase pass and fail its first
    // checks.
    SaveController::UnloadStatic();
    SaveController::Init(0, true, 0);
    clock->SetUtcNowUnixMs(1'700'000'000'000);
    std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
    ASSERT_NE(state, nullptr);
    // The stored stamp is put behind the fake clock, so a registration has to move it from 1.6 to
    // 1.7 trillion and the old and new values can be told apart.
    state->walletUpdatedAt = 1'600'000'000'000;

    KeyRegistration first = ops.Register("tx-1");
    EXPECT_EQ(first.Result, RegisterKeyResult::Added);
    // The caller gets the stamp as it was before the registration and must hand it back to
    // Rollback; the record itself now holds the new one.
    EXPECT_EQ(first.PreviousWalletUpdatedAt, 1'600'000'000'000);
    EXPECT_EQ(state->walletUpdatedAt, 1'700'000'000'000);
    EXPECT_TRUE(ops.IsProcessed("tx-1"));
    EXPECT_FALSE(ops.IsOtherProcessed("tx-1"));

    // A replay of the key is refused and leaves the stamp alone.
    KeyRegistration replay = ops.Register("tx-1");
    EXPECT_EQ(replay.Result, RegisterKeyResult::Duplicate);
    // A refused key reports the stamp as it stands, which the first registration already moved.
    // Passing this value to Rollback would not bring back 1.6 trillion, so the test keeps the
    // result of the first call.
    EXPECT_EQ(replay.PreviousWalletUpdatedAt, 1'700'000'000'000);
    EXPECT_EQ(state->walletUpdatedAt, 1'700'000'000'000);
    EXPECT_EQ(ops.Register("").Result, RegisterKeyResult::InvalidKey);
    EXPECT_FALSE(SaveController::IsSaveRequired());  // registration alone writes and marks nothing

    ops.Rollback("tx-1", first.PreviousWalletUpdatedAt);
    EXPECT_FALSE(ops.IsProcessed("tx-1"));
    EXPECT_EQ(state->walletUpdatedAt, 1'600'000'000'000);
    // Unlike a registration, a rollback marks the save dirty, so the withdrawn key and the
    // restored stamp get written by a later save.
    EXPECT_TRUE(SaveController::IsSaveRequired());
    // After a rollback the same key registers again.
    EXPECT_EQ(ops.Register("tx-1").Result, RegisterKeyResult::Added);
  }
}

TEST_F(HostSaveStoreKeysTest, CommitWritesTheKeyToDiskAndAFailedCommitKeepsTheSaveDirty) {
  SaveController::Init(0, true, 0);
  // Added() holds for RegisterKeyResult::Added alone, so a duplicate or a full set would stop the
  // test here.
  ASSERT_TRUE(HostSaveStore::RegisterPurchase("tx-committed").Added());
  std::string error;
  ASSERT_TRUE(HostSaveStore::Commit(error)) << error;
  EXPECT_FALSE(SaveController::IsSaveRequired());

  ASSERT_TRUE(HostSaveStore::RegisterRedeem("tx-unwritten").Added());
  // The injector's returned text becomes the write error, which Commit passes on in its error
  // string. It is static and stays in force until it is set back to nullptr.
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  EXPECT_FALSE(HostSaveStore::Commit(error));
  EXPECT_NE(error.find("disk full"), std::string::npos) << error;
  // The key is still in memory but not in the file, so the flag must stay set for a later save to
  // try again.
  EXPECT_TRUE(SaveController::IsSaveRequired());
  HostAtomicFile::WriteFailureInjector = nullptr;

  // A fresh start reads only what the successful commit wrote.
  SaveController::UnloadStatic();
  // Init with false as its second argument picks up the existing file, unlike the earlier calls
  // with true that start these tests. The unload before it drops the unwritten redeem key from
  // memory.
  SaveController::Init(0, false, 0);
  EXPECT_TRUE(HostSaveStore::IsPurchaseProcessed("tx-committed"));
  EXPECT_FALSE(HostSaveStore::IsRedeemProcessed("tx-unwritten"));
}

}  // namespace
}  // namespace Velmora::Sdk

// ---- Snapshots --------------------------------------------------------------------------------------------

namespace Velmora::Sdk {

// GoogleTest finds this by argument-dependent lookup, which does not follow using-directives, so
// it must stay outside the unnamed namespace. It makes a failed comparison of container lists show
// hash and JSON.
void PrintTo(const SnapshotContainerDto& container, std::ostream* out) {
  *out << "{" << container.hash << ", " << container.json << "}";
}

namespace {

const int32_t CoinsHash = SaveKeyHash("currency:0");
const int32_t StateHash = SaveKeyHash(HostSdkSave::SaveKey);

// Goes through HostSaveDocument so the text has the layout that the store parses, including the
// schema version. Tests about malformed snapshots write their JSON by hand instead.
std::string Snapshot(const std::vector<SnapshotContainerDto>& containers, float gameTime = 0, int64_t ticks = 0) {
  return HostSaveDocument::FromContainers(containers, gameTime, ticks).ToJson();
}

using Kiln::Testing::ErrorOf;

TEST(HostSaveStoreProgressTest, ProgressIsJudgedContainerByContainer) {
  HostSdkSave withKey;
  withKey.TryAddProcessedRedeem("r");
  HostSdkSave untouched;
  struct Case {
    const char* name;
    std::vector<SnapshotContainerDto> containers;
    bool progress;
  };
  const Case cases[] = {
      {"coins 0", {{CoinsHash, "{\"amount\":0}"}}, false},
      {"coins 5", {{CoinsHash, "{\"amount\":5}"}}, true},
      {"amount in another record", {{SaveKeyHash("currency:1"), "{\"amount\":5}"}}, false},
      {"fresh level record", {{SaveKeyHash("level"), "{\"MaxReachedLevelIndex\":0,\"LastPlayerLevelIndex\":-1}"}}, false},
      {"first level started", {{SaveKeyHash("level"), "{\"LastPlayerLevelIndex\":0}"}}, true},
      {"level reached", {{SaveKeyHash("level"), "{\"MaxReachedLevelIndex\":3,\"LastPlayerLevelIndex\":-1}"}}, true},
      {"tutorial under way", {{SaveKeyHash("TUTORIAL:FirstLevel"), "{\"isActive\":true,\"progress\":2}"}}, true},
      {"tutorial finished", {{SaveKeyHash("TUTORIAL:FirstLevel"), "{\"isFinished\":true}"}}, true},
      {"something unlocked", {{SaveKeyHash("powerUp_Freeze"), "{\"IsUnlocked\":true,\"amount\":0}"}}, true},
      {"nothing unlocked", {{SaveKeyHash("powerUp_Freeze"), "{\"IsUnlocked\":false}"}}, false},
      {"untouched state and empty record",
       {{StateHash, RecordJson::Write(untouched)}, {SaveKeyHash("haptic"), "{}"}},
       false},
      {"processed key", {{StateHash, RecordJson::Write(withKey)}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostSaveStore::HasPersistableData(Snapshot(c.containers)), c.progress);
  }
  EXPECT_FALSE(HostSaveStore::HasPersistableData("{}"));
  // A schema-1 wallet stamp folded into a new state container is an idempotency fact.
  EXPECT_TRUE(HostSaveStore::HasPersistableData("{\"walletUpdatedAt\":5,\"saves\":[]}"));
  for (const char* blank : {"", " \n", "\xC2\xA0", " \xE3\x80\x80\t"}) {
    SCOPED_TRACE(blank);
    EXPECT_EQ(ErrorOf([blank] { HostSaveStore::HasPersistableData(blank); }),
              "snapshot is empty; cannot judge player progress");
  }
  EXPECT_EQ(ErrorOf([] { HostSaveStore::HasPersistableData("[]"); }), "snapshot root must be an object");
}

class HostSaveStoreSnapshotTest : public Testing::ProgressionTest {
 protected:
  // The binding file is placed beside the test's save files, so the tests do not touch a real
  // account binding. The base SetUp comes first because the wallet is then built on the save it
  // prepares.
  void SetUp() override {
    ProgressionTest::SetUp();
    HostOwnership::SetBindingPathForChecks(Serializer::PathOf(HostOwnership::DefaultFileName));
    SdkHost::SetSessionForTests(1, true);
    CurrencyController::Init(*CoinsDatabase(100));
  }
  // Clears the injector even when a failed assertion left a test early. As a static it would
  // otherwise make disk writes fail in the tests that follow.
  void TearDown() override {
    HostAtomicFile::WriteFailureInjector = nullptr;
    ProgressionTest::TearDown();
  }
  static int32_t Coins() { return CurrencyController::Get(CurrencyType::Coins); }
  // Reads the raw bytes, so a comparison also notices a rewrite with other formatting. If the file
  // cannot be opened the result is an empty string.
  static std::string SaveOnDisk() {
    std::ifstream in(Serializer::PathOf("save"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A snapshot of another device: 750 coins, level 4 reached, a processed purchase, and a record this
  // device does not have.
  static std::string RemoteSnapshot() {
    HostSdkSave state;
    state.TryAddProcessedPurchase("remote-tx");
    // Set after the key is added, so the snapshot carries this exact stamp whatever adding a key
    // does to it.
    state.walletUpdatedAt = 1800000000000;
    return Snapshot({{CoinsHash, "{\"amount\":750}"},
                     {SaveKeyHash("level"), "{\"MaxReachedLevelIndex\":4,\"DisplayLevelIndex\":4}"},
                     {StateHash, RecordJson::Write(state)},
                     {SaveKeyHash("remote-only"), "{\"value\":true}"}},
                    321.5f, 638700000000000000);
  }
};

TEST_F(HostSaveStoreSnapshotTest, BuildSendsTheFlushedContainersAndTheTimesOfTheLastSave) {
  CurrencyController::Add(CurrencyType::Coins, 23);
  std::string error;
  ASSERT_TRUE(SaveController::TrySaveImmediate(error)) << error;
  const int64_t savedTicks = SaveController::Current()->LastExitTicks();
  CurrencyController::Add(CurrencyType::Coins, 7);  // not saved yet: the snapshot still carries it

  // The wallet went from 100 to 123, was saved, and then reached 130. Finding 130 in the document
  // shows that live objects are flushed into their containers before the snapshot is taken, while
  // the exit time stays that of the save at 123.
  HostSaveDocument sent = HostSaveDocument::FromJson(HostSaveStore::BuildSnapshot());
  auto coins = std::find_if(sent.Containers.begin(), sent.Containers.end(),
                            [](const SnapshotContainerDto& c) { return c.hash == CoinsHash; });
  ASSERT_NE(coins, sent.Containers.end());
  EXPECT_EQ(coins->json, "{\"amount\":130}");
  EXPECT_EQ(sent.LastExitTicks, savedTicks);
  EXPECT_EQ(SaveController::Current()->LastExitTicks(), savedTicks);  // building does not stamp the exit
  EXPECT_TRUE(SaveController::IsSaveRequired());                      // and does not count as a save

  SaveController::UnloadStatic();
  EXPECT_EQ(ErrorOf([] { HostSaveStore::BuildSnapshot(); }),
            "SaveController is not initialized; snapshot cannot be built.");
}

TEST_F(HostSaveStoreSnapshotTest, CorruptBindingBlocksBuildAndApply) {
  std::ofstream(Serializer::PathOf(HostOwnership::DefaultFileName)) << "{\"version\":2}";
  // The reset comes after the file is written, so the checks below meet this content and not a
  // binding remembered from before.
  HostOwnership::ResetSession();
  EXPECT_EQ(ErrorOf([] { HostSaveStore::BuildSnapshot(); }), "account binding is corrupt; snapshot is blocked");
  EXPECT_EQ(ErrorOf([] { HostSaveStore::ApplySnapshot(RemoteSnapshot()); }),
            "account binding is corrupt; snapshot apply is blocked");
  // Both calls are refused before anything changes: the wallet keeps its 100 coins instead of the
  // remote 750, and the session is not marked as having applied a snapshot.
  EXPECT_EQ(Coins(), 100);
  EXPECT_FALSE(HostSaveStore::SnapshotAppliedThisSession());
}

// Game systems may hold references to the wallet and the state record, so an apply has to refill
// those objects and not put new ones in their place. The container set, by contrast, is replaced
// as a whole: local-only goes and remote-only arrives.
TEST_F(HostSaveStoreSnapshotTest, ApplyReplacesLiveObjectsInPlaceAndPersistsTheSnapshot) {
  std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
  state->TryAddProcessedPurchase("local-tx");  // builds the decoded set the apply must drop
  Currency& wallet = CurrencyController::GetCurrency(CurrencyType::Coins);
  SaveController::Current()->AddContainer(SaveKeyHash("local-only"), "{\"value\":1}");

  HostSaveStore::ApplySnapshot(RemoteSnapshot());

  EXPECT_EQ(Coins(), 750);
  // Compares addresses, not amounts. A wallet created anew would show 750 as well but leave
  // earlier references pointing at an outdated object.
  EXPECT_EQ(&CurrencyController::GetCurrency(CurrencyType::Coins), &wallet);
  EXPECT_EQ(HostSaveStore::State(), state);  // the same live record, read in place
  EXPECT_TRUE(HostSaveStore::IsPurchaseProcessed("remote-tx"));
  EXPECT_FALSE(HostSaveStore::IsPurchaseProcessed("local-tx"));
  EXPECT_EQ(state->walletUpdatedAt, 1800000000000);  // restoring coins does not stamp the wallet
  EXPECT_EQ(SaveController::Current()->FindContainer(SaveKeyHash("local-only")), nullptr);
  ASSERT_NE(SaveController::Current()->FindContainer(SaveKeyHash("remote-only")), nullptr);
  EXPECT_EQ(SaveController::Current()->StoredGameTime(), 321.5f);
  // The apply has written the save itself, so nothing is left to write. Dirty marking is held back
  // while objects reload, and the check on suppression below shows that it is released again.
  EXPECT_FALSE(SaveController::IsSaveRequired());
  EXPECT_TRUE(HostSaveStore::SnapshotAppliedThisSession());
  EXPECT_FALSE(SaveController::IsDirtyMarkingSuppressed());

  // What reached the disk is the snapshot: a fresh start sees it.
  KillAndRestart();
  // The wallet is set up with a starting amount of 100 but reads 750, because the amount stored in
  // the save wins over the starting amount.
  CurrencyController::Init(*CoinsDatabase(100));
  EXPECT_EQ(Coins(), 750);
  EXPECT_TRUE(HostSaveStore::IsPurchaseProcessed("remote-tx"));
  EXPECT_EQ(SaveController::GetSaveObject<LevelSave>("level")->MaxReachedLevelIndex, 4);
  EXPECT_TRUE(HostSaveStore::HasPersistedLocalProgress());
}

// An apply that cannot reach the disk must leave no trace in memory either. Otherwise the running
// game would continue on remote data while the file still holds the local save.
TEST_F(HostSaveStoreSnapshotTest, FailedPersistPutsCoinsContainersAndDirtyFlagBack) {
  CurrencyController::Add(CurrencyType::Coins, 5);
  std::string error;
  ASSERT_TRUE(SaveController::TrySaveImmediate(error)) << error;
  const std::string fileBefore = SaveOnDisk();
  std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
  // Registered after the save, so this key exists in memory alone. A rollback that reread the file
  // would lose it, and since registering does not mark the save dirty, the first pass still starts
  // clean.
  ASSERT_TRUE(HostSaveStore::RegisterPurchase("local-tx").Added());
  // Every system holds its record, as in the running game (reloading creates the ones still missing).
  HostProjection::RefreshAfterApply();
  const std::vector<SnapshotContainerDto> containersBefore = HostSaveStore::SaveControllerTarget().CaptureContainers();
  const int64_t ticksBefore = SaveController::Current()->LastExitTicks();

  // The clean pass has to come first, because nothing in the loop clears the flag once it is set.
  // Both passes expect the flag to come back exactly as it was.
  for (bool dirty : {false, true}) {
    SCOPED_TRACE(dirty ? "dirty before" : "clean before");
    if (dirty) SaveController::MarkAsSaveIsRequired();
    HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
    const std::string failure = ErrorOf([] { HostSaveStore::ApplySnapshot(RemoteSnapshot()); });
    HostAtomicFile::WriteFailureInjector = nullptr;
    // An rfind limited to position 0 tests for a prefix: the store's own wording comes first and
    // the cause of the disk error follows.
    EXPECT_EQ(failure.rfind("snapshot persist failed: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("disk full"), std::string::npos) << failure;

    EXPECT_EQ(Coins(), 105);
    EXPECT_EQ(HostSaveStore::State(), state);
    EXPECT_TRUE(HostSaveStore::IsPurchaseProcessed("local-tx"));
    EXPECT_FALSE(HostSaveStore::IsPurchaseProcessed("remote-tx"));
    EXPECT_EQ(HostSaveStore::SaveControllerTarget().CaptureContainers(), containersBefore);
    EXPECT_EQ(SaveController::Current()->LastExitTicks(), ticksBefore);
    EXPECT_EQ(SaveController::IsSaveRequired(), dirty);
    EXPECT_FALSE(SaveController::IsDirtyMarkingSuppressed());
    EXPECT_EQ(SaveOnDisk(), fileBefore);
    EXPECT_FALSE(HostSaveStore::SnapshotAppliedThisSession());
  }
}

// The sound and vibration switches are read once at start and kept by their controllers: a restored save
// and a cleared account must reach them too, or the next change writes the old values back (or, for the
// vibration switch, into a record the save no longer holds).
TEST_F(HostSaveStoreSnapshotTest, AudioAndVibrationSwitchesFollowARestoreAndAnAccountClear) {
  using AudioStorage = Brindle::AudioSaveStorage<SaveController, ISaveObject>;
  Brindle::AudioController::Init(std::make_shared<AudioStorage>(), std::make_unique<Testing::RecordingAudioDevice>(sounds));
  Brindle::Haptic::Init();
  const auto savedJson = [](const char* name) {
    SaveController::Current()->SyncContainers();
    ContainerPtr container = SaveController::Current()->FindContainer(SaveKeyHash(name));
    return container ? container->json : std::string("(none)");
  };

  // The other device had music off and vibrations off.
  HostSaveStore::ApplySnapshot(Snapshot({{CoinsHash, "{\"amount\":750}"},
                                         {SaveKeyHash("audio"), "{\"volumes\":[0,1],\"isStored\":true}"},
                                         {SaveKeyHash("haptic"), "{\"IsActive\":false}"}}));
  EXPECT_EQ(Brindle::AudioController::GetVolume(Brindle::AudioType::Music), 0.0f);
  EXPECT_FALSE(Brindle::Haptic::IsActive());
  Brindle::AudioController::SetVolume(Brindle::AudioType::Sound, 0.5f);
  EXPECT_EQ(savedJson("audio"), "{\"volumes\":[0,0.5],\"isStored\":true}");

  // Another account signs in: its save starts from the defaults, and its own changes are kept.
  std::string error;
  ASSERT_TRUE(HostSaveStore::ClearActiveAccountData(error)) << error;
  EXPECT_EQ(Brindle::AudioController::GetVolume(Brindle::AudioType::Music), 1.0f);
  EXPECT_TRUE(Brindle::Haptic::IsActive());
  Brindle::AudioController::SetVolume(Brindle::AudioType::Sound, 0.25f);
  Brindle::Haptic::SetIsActive(false);
  EXPECT_EQ(savedJson("audio"), "{\"volumes\":[1,0.25],\"isStored\":true}");
  EXPECT_EQ(savedJson("haptic"), "{\"IsActive\":false}");
}

// Bad documents are turned down before the save is touched. An empty object is refused as well,
// since applying it would replace the player's containers with nothing, and a repeated hash is
// refused because two records would claim the same slot.
TEST_F(HostSaveStoreSnapshotTest, RefusedSnapshotsChangeNothing) {
  const std::vector<SnapshotContainerDto> before = HostSaveStore::SaveControllerTarget().CaptureContainers();
  struct Case {
    std::string json;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "snapshot is an empty object; nothing to apply"},
      {"{\"schemaVersion\":3,\"saves\":[]}", "unsupported snapshot schema version: 3"},
      {"{\"saves\":[{\"hash\":1,\"json\":\"{}\"},{\"hash\":1,\"json\":\"{}\"}]}", "duplicated save hash: 1"},
      {"", "snapshot is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ErrorOf([&] { HostSaveStore::ApplySnapshot(c.json); }), c.error);
    EXPECT_EQ(HostSaveStore::SaveControllerTarget().CaptureContainers(), before);
  }
  EXPECT_EQ(ErrorOf([] { HostSaveStore::ApplySnapshot(RemoteSnapshot(), nullptr); }), "target");
  // The fixture has not saved yet, so a missing file shows that none of the refused calls got as
  // far as writing.
  EXPECT_FALSE(std::filesystem::exists(Serializer::PathOf("save")));
}

// A target that records the calls and fails at one of them.
class ScriptedTarget final : public IHostSaveTarget {
 public:
  // Holds the name of the step that throws, or persist-false, which matches no step and makes
  // TryPersist return false instead. An empty text lets the whole run succeed.
  std::string failAt;
  std::vector<std::string> calls;
  std::vector<SnapshotContainerDto> containers{{7, "{\"old\":1}"}};
  std::pair<float, int64_t> timeline{10.0f, 99};

  // The comma operator runs Step first, so the call is recorded, or throws, before the value is
  // returned.
  std::vector<SnapshotContainerDto> CaptureContainers() override { return Step("capture"), containers; }
  std::pair<float, int64_t> CaptureTimeline() override { return Step("timeline"), timeline; }
  // Step comes before the assignment, so a replace that fails leaves the old containers untouched,
  // and the call recorded after it is the rollback's.
  void ReplaceContainers(const std::vector<SnapshotContainerDto>& next) override {
    Step("replace");
    containers = next;
  }
  void SetTimeline(float gameTime, int64_t ticks) override {
    Step("set-timeline");
    timeline = {gameTime, ticks};
  }
  bool TryPersist(std::string& error) override {
    Step("persist");
    // Filled in on success too. The store must go by the return value and use this text only when
    // it is false.
    error = "no room";
    return failAt != "persist-false";
  }
  void RefreshRuntime() override {
    // Checked on the way forward and again during a rollback, because reloading the systems in
    // either direction must not mark the save dirty.
    EXPECT_TRUE(SaveController::IsDirtyMarkingSuppressed());
    Step("refresh");
  }

 private:
  // The name is recorded before the throw, so a failing step appears in the list. With failAt set
  // to refresh, the first refresh counts 1 and throws, and the rollback's refresh counts 2 and
  // passes.
  void Step(const std::string& name) {
    calls.push_back(name);
    // Fails only on the way forward: the rollback's own calls come after the first persist or failure.
    if (name == failAt && std::count(calls.begin(), calls.end(), name) == 1) throw Kiln::IoError(name + " broke");
  }
};

TEST(HostSaveStoreApplyTest, AnyFailingStepRollsBackEverythingAndRaisesItsOwnError) {
  const std::string snapshot = Snapshot({{8, "{\"new\":1}"}}, 50.0f, 500);
  struct Case {
    const char* failAt;
    const char* error;
    std::vector<std::string> calls;
  };
  // A rollback repeats replace, set-timeline and refresh with the captured values, whichever step
  // failed. With replace failing there are three calls forward and three back; with persist-false
  // there are six forward and three back.
  const Case cases[] = {
      {"", "(no error)", {"capture", "timeline", "replace", "set-timeline", "refresh", "persist"}},
      {"replace", "replace broke", {"capture", "timeline", "replace", "replace", "set-timeline", "refresh"}},
      {"refresh",
       "refresh broke",
       {"capture", "timeline", "replace", "set-timeline", "refresh", "replace", "set-timeline", "refresh"}},
      {"persist-false",
       "snapshot persist failed: no room",
       {"capture", "timeline", "replace", "set-timeline", "refresh", "persist", "replace", "set-timeline",
        "refresh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    // The successful first case sets the applied flag, which would otherwise still be true when
    // the failing cases expect false.
    HostSaveStore::ResetSession();
    ScriptedTarget target;
    target.failAt = c.failAt;
    EXPECT_EQ(ErrorOf([&] { HostSaveStore::ApplySnapshot(snapshot, &target); }), c.error);
    EXPECT_EQ(target.calls, c.calls);
    EXPECT_FALSE(SaveController::IsDirtyMarkingSuppressed());
    const bool applied = std::string(c.failAt).empty();
    EXPECT_EQ(HostSaveStore::SnapshotAppliedThisSession(), applied);
    // Hash 8 is the snapshot's container and 7 the target's own, so the result is either wholly
    // new or wholly old. The timeline check below asks the same of 50 and 500 against 10 and 99.
    const std::vector<SnapshotContainerDto> expected{{applied ? 8 : 7, applied ? "{\"new\":1}" : "{\"old\":1}"}};
    EXPECT_EQ(target.containers, expected);
    EXPECT_EQ(target.timeline, applied ? std::make_pair(50.0f, int64_t{500}) : std::make_pair(10.0f, int64_t{99}));
  }
}

// A provider keeps the session number it was created under. Once the session moves from 1 to 2,
// the old provider throws and leaves the wallet at 100, while one created afterwards may apply.
TEST_F(HostSaveStoreSnapshotTest, ProviderOfAnEarlierSessionRefusesToApply) {
  HostSnapshotProvider provider;
  EXPECT_EQ(provider.Generation(), 1);
  EXPECT_TRUE(provider.HasPersistableData(provider.BuildSnapshot()));  // the wallet's 100 coins
  SdkHost::SetSessionForTests(2, true);
  EXPECT_EQ(ErrorOf([&] { provider.ApplySnapshot(RemoteSnapshot()); }), "Snapshot belongs to a previous SDK session.");
  EXPECT_EQ(Coins(), 100);
  HostSnapshotProvider current;
  current.ApplySnapshot(RemoteSnapshot());
  EXPECT_EQ(Coins(), 750);
  // Migration returns the converted text without applying it; a document with no schema version
  // comes out as version 2 with zero times.
  EXPECT_EQ(current.MigrateSnapshot("{\"saveObjects\":[]}"),
            "{\"schemaVersion\":2,\"gameTime\":0,\"lastExitTicks\":0,\"saves\":[]}");
}

TEST_F(HostSaveStoreSnapshotTest, LocalProgressIsJudgedOnTheFileNotTheRunningStore) {
  CurrencyController::Add(CurrencyType::Coins, 1);
  // The wallet holds 101 coins in memory, yet the answer is no, because the judgement reads the
  // saved file and a missing file means no progress.
  EXPECT_FALSE(HostSaveStore::HasPersistedLocalProgress());  // nothing on disk yet
  SaveController::SaveImmediate();
  EXPECT_TRUE(HostSaveStore::HasPersistedLocalProgress());
  EXPECT_EQ(Coins(), 101);  // the judgement left the running wallet alone
}

}  // namespace
}  // namespace Velmora::Sdk
