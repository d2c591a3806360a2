/*
 * Exercises the save controller from request to file: records are fetched by key, flushed to JSON,
 * written through the active wrapper and read back by a second Init or directly by the Serializer.
 * The controller's state is static, so a test that wants to prove something came from disk calls
 * UnloadStatic and then Init before looking again. Errors are checked along each way they can
 * surface: the returned text, the SaveCompleted event, the log and exceptions. Hooks on the file
 * layer count commits or inject write failures.
 */
#include "Save/SaveController.h"

#include <gtest/gtest.h>

#include <thread>

#include "Save/SaveFileCodec.h"
#include "Save/SaveFixture.h"
#include "Save/SimpleSave.h"

namespace Velmora {
namespace {

using Kiln::LogLevel;

// Only the members named in Fields reach the JSON, in the order listed there: a count of 5 gives
// {"count":5,"label":""}. runtimeCount and failFlush steer the tests and are not stored.
struct CounterSave final : ISaveObject {
  int32_t count = 0;
  std::string label;
  int runtimeCount = 0;  // copied into count by Flush
  bool failFlush = false;
  void Flush() override {
    if (failFlush) throw Kiln::IoError("flush broke");
    // Zero means there is nothing to copy, so tests that set count directly keep their value
    // through a flush.
    if (runtimeCount != 0) count = runtimeCount;
  }
  template <class V>
  static void Fields(V& v, CounterSave& self) {
    v("count", self.count);
    v("label", self.label);
  }
};

class SaveControllerTest : public Testing::SaveFixture {
 protected:
  // Counts committed writes of the save file.
  int CountCommits() {
    // Commits made before this call are not counted. The returned number is a snapshot, so tests
    // read the commits member afterwards.
    Sdk::HostAtomicFile::AfterCommitHook = [this](const std::string&) { ++commits; };
    return commits;
  }
  std::vector<std::pair<bool, std::string>> events;
  void RecordEvents() {
    SaveController::SaveCompleted.Add([this](bool ok, const std::string& error) { events.emplace_back(ok, error); });
  }
  GlobalSave ReadSaveFile() {
    GlobalSave value;
    std::string error;
    bool usedBackup = false;
    // Goes round the controller, so the result shows the file and not the store in memory. A
    // failed read marks the test as failed but still returns a value.
    EXPECT_TRUE(Serializer::TryDeserialize("save", value, error, usedBackup)) << error;
    return value;
  }
  int commits = 0;
};

TEST_F(SaveControllerTest, MissingKeyGivesDefaultRecordThatTheNextSaveStores) {
  SaveController::Init(0, false, 0);
  auto counter = SaveController::GetSaveObject<CounterSave>("counter");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->count, 0);
  // count is still 0 in the live record, so a 5 in the file proves that saving calls Flush before
  // it writes the JSON.
  counter->runtimeCount = 5;
  std::string error;
  ASSERT_TRUE(SaveController::TrySaveImmediate(error)) << error;
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Save Controller]: Game is saved!"));

  GlobalSave onDisk = ReadSaveFile();
  ContainerPtr container = onDisk.FindContainer(SaveKeyHash("counter"));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->json, "{\"count\":5,\"label\":\"\"}");

  // Unloading drops the store in memory, so the 5 below can only come from the file.
  SaveController::UnloadStatic();
  SaveController::Init(0, false, 0);
  EXPECT_EQ(SaveController::GetSaveObject<CounterSave>("counter")->count, 5);
}

TEST_F(SaveControllerTest, ContainerNobodyAsksForKeepsItsJsonByteForByte) {
  const std::string foreign = "{ \"b\" : 1,\n \"a\":[true,null], \"\\u00e9\":\"x\" }";
  SaveController::Init(0, true, 0);
  SaveController::Current()->AddContainer(1234, foreign);
  // Another record changes in each round, so the file is rewritten around the foreign container
  // three times.
  for (int run = 0; run < 3; ++run) {
    SaveController::GetSaveObject<CounterSave>("counter")->count = run;
    SaveController::SaveImmediate();
    SaveController::UnloadStatic();
    SaveController::Init(0, false, 0);
    ASSERT_NE(SaveController::Current()->FindContainer(1234), nullptr);
    EXPECT_EQ(SaveController::Current()->FindContainer(1234)->json, foreign);
  }
}

TEST_F(SaveControllerTest, TrySaveWritesOnlyWhenForcedOrDirty) {
  SaveController::Init(0, true, 0);
  CountCommits();
  RecordEvents();
  // Starts non-empty to show that a skipped save also clears the caller's error text.
  std::string error = "stale";
  // A skipped save still returns true: the result means that nothing failed, not that a file was
  // written.
  EXPECT_TRUE(SaveController::TrySave(false, true, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(commits, 0);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(std::filesystem::exists(SavePath()));

  SaveController::MarkAsSaveIsRequired();
  EXPECT_TRUE(SaveController::TrySave(false, false, error));
  EXPECT_EQ(commits, 1);
  EXPECT_FALSE(SaveController::IsSaveRequired());
  EXPECT_TRUE(SaveController::TrySave(false, false, error));
  EXPECT_EQ(commits, 1);

  // Immediate saves ignore the clean flag, so both write: 1 + 2 = 3 commits. The three events
  // match them, as skipped saves raise none.
  EXPECT_TRUE(SaveController::TrySaveImmediate(error));
  EXPECT_TRUE(SaveController::TrySaveImmediate(error));
  EXPECT_EQ(commits, 3);
  EXPECT_EQ(events, (std::vector<std::pair<bool, std::string>>{{true, ""}, {true, ""}, {true, ""}}));
}

TEST_F(SaveControllerTest, SaveBeforeInitFailsQuietly) {
  RecordEvents();
  std::string error;
  EXPECT_FALSE(SaveController::TrySaveImmediate(error));
  EXPECT_EQ(error, "save is not initialized");
  EXPECT_TRUE(events.empty());
  // Has to come before GetSaveObject, which does log an error when there is no store.
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(SaveController::GetSaveObject<CounterSave>("counter"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Save controller has not been initialized"));
}

TEST_F(SaveControllerTest, WriteFailureIsReportedLoggedAndKeepsTheDirtyFlag) {
  SaveController::Init(0, true, 0);
  RecordEvents();
  // The injected text comes back as "injected: disk full". TrySave returns and logs it, and the
  // event carries the same words.
  Sdk::HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  SaveController::MarkAsSaveIsRequired();
  std::string error;
  EXPECT_FALSE(SaveController::TrySave(false, false, error));
  EXPECT_EQ(error, "injected: disk full");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[Save Controller]: Game save failed - injected: disk full"));
  EXPECT_EQ(events, (std::vector<std::pair<bool, std::string>>{{false, "injected: disk full"}}));
  // The flag outlives a failed write, so a later unforced save tries again. Save below relies on
  // that: it passes no force and still reaches the failing write.
  EXPECT_TRUE(SaveController::IsSaveRequired());
  SaveController::Save(false, false);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[Save Controller]: save failed - injected: disk full"));
}

TEST_F(SaveControllerTest, FlushErrorPropagatesWithoutEventAndReleasesTheGate) {
  SaveController::Init(0, true, 0);
  RecordEvents();
  SaveController::GetSaveObject<CounterSave>("counter")->failFlush = true;
  std::string error;
  // Unlike a write failure, an exception from a record's Flush is not turned into false and an
  // error text. It leaves the call, and callers have to expect it.
  EXPECT_THROW(SaveController::TrySaveImmediate(error), Kiln::IoError);
  EXPECT_TRUE(events.empty());
  bool locked = false;
  // The probe needs its own thread: if this one still held the gate, trying it again here would be
  // undefined for a plain mutex and would succeed for a recursive one.
  std::thread([&] {
    locked = SaveController::SaveFileGate.try_lock();
    if (locked) SaveController::SaveFileGate.unlock();
  }).join();
  EXPECT_TRUE(locked);
}

TEST_F(SaveControllerTest, ProjectionBracketsSuppressDirtyMarkingAsAPlainFlag) {
  SaveController::Init(0, true, 0);
  SaveController::BeginSnapshotProjection();
  // Two begins followed by one end tell a flag from a nesting count: with a count, marking would
  // still be suppressed after the single end.
  SaveController::BeginSnapshotProjection();
  SaveController::MarkAsSaveIsRequired();
  EXPECT_FALSE(SaveController::IsSaveRequired());
  SaveController::EndSnapshotProjection();
  EXPECT_FALSE(SaveController::IsDirtyMarkingSuppressed());
  SaveController::MarkAsSaveIsRequired();
  EXPECT_TRUE(SaveController::IsSaveRequired());
}

TEST_F(SaveControllerTest, ClearInMemoryProjectionEmptiesContainersButKeepsTheLoadedStore) {
  SaveController::Init(0, true, 0);
  SaveController::GetSaveObject<CounterSave>("counter")->count = 8;
  SaveController::MarkAsSaveIsRequired();
  // Empties the store without unloading it, so HasSave stays true and no new Init is needed. The
  // next request for "counter" builds a default record, giving 0 and not the earlier 8.
  SaveController::ClearInMemoryProjection();
  EXPECT_TRUE(SaveController::Current()->GetContainers().empty());
  EXPECT_FALSE(SaveController::IsSaveRequired());
  EXPECT_TRUE(SaveController::HasSave());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Save Controller]: in-memory save projection cleared for account switch."));
  EXPECT_EQ(SaveController::GetSaveObject<CounterSave>("counter")->count, 0);
}

TEST_F(SaveControllerTest, UnreadableFilesFallBackToTheBackupOrAnEmptyStore) {
  SaveController::Init(0, true, 0);
  SaveController::GetSaveObject<SimpleIntSave>("n")->SetValue(1);
  SaveController::SaveImmediate();
  SaveController::GetSaveObject<SimpleIntSave>("n")->SetValue(2);
  SaveController::SaveImmediate();  // main holds 2, backup holds 1
  const std::string validMain = ReadFile(SavePath());
  const std::string validBackup = ReadFile(BackupPath());

  struct Case {
    const char* name;
    const char* main;    // nullptr: file absent; "" keeps the valid content
    const char* backup;
    int expected;        // value of "n" after loading; 0 = empty store
    // Null when loading should succeed; otherwise the text the error has to begin with.
    const char* errorStart;
    // An empty fragment is found in any string, so it adds no condition.
    const char* errorFragment;
  };
  const Case cases[] = {
      {"garbage main, valid backup", "garbage", "", 1, nullptr, nullptr},
      {"missing main, valid backup", nullptr, "", 1, nullptr, nullptr},
      {"garbage both", "garbage", "junk", 0, "main file is unreadable: FormatError: ",
       " / backup is unreadable: FormatError: "},
      {"missing main, garbage backup", nullptr, "junk", 0, "backup is unreadable: FormatError: ", ""},
      {"garbage main, missing backup", "garbage", nullptr, 0, "main file is unreadable: FormatError: ", ""},
      {"both missing", nullptr, nullptr, 0, "file not found", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(SavePath());
    std::filesystem::remove(BackupPath());
    // The test looks at the first character: "" yields the valid bytes saved above, while
    // "garbage" is written as it stands.
    if (c.main != nullptr) WriteFile(SavePath(), *c.main ? c.main : validMain);
    if (c.backup != nullptr) WriteFile(BackupPath(), *c.backup ? c.backup : validBackup);

    GlobalSave value;
    std::string error;
    bool usedBackup = false;
    bool ok = Serializer::TryDeserialize("save", value, error, usedBackup);
    EXPECT_EQ(ok, c.errorStart == nullptr);
    // No case leaves a valid main file in place, so each successful read has to come from the
    // backup.
    EXPECT_EQ(usedBackup, ok);
    if (c.errorStart != nullptr) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
      EXPECT_NE(error.find(c.errorFragment), std::string::npos) << error;
    }

    log.Clear();
    SaveController::UnloadStatic();
    SaveController::Init(0, false, 0);
    EXPECT_EQ(SaveController::GetSaveObject<SimpleIntSave>("n")->Value(), c.expected);
    bool mainExists = c.main != nullptr;
    // An error is logged only when a main file exists and nothing could be read. With no main file
    // the controller starts empty without an error line, even if the backup is garbage.
    EXPECT_EQ(log.ContainsFragment(LogLevel::Error, "[Serializer] Failed to read \"save\": "), !ok && mainExists);
    if (!mainExists && !ok) {
      EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
    }
    // Nothing is repaired or deleted by a failed read.
    EXPECT_EQ(std::filesystem::exists(SavePath()), mainExists);
  }
}

TEST_F(SaveControllerTest, SetTimelineClampsGameTimeAndKeepsExitTimeWhenNotGiven) {
  GlobalSave save;
  save.Init(4);
  save.SetTimeline(12.5f, 1234);
  EXPECT_EQ(save.StoredGameTime(), 12.5f);
  EXPECT_EQ(save.LastExitTime(), (SaveDateTime{1234, DateTimeKind::Local}));
  save.SetTime(6);
  // Negative game time becomes 0, and zero ticks count as not given, so the earlier 1234 stays.
  // The call also takes the current time, 6, as the last flush time, so no play time has built up
  // and GameTime is 0.
  save.SetTimeline(-5, 0);
  EXPECT_EQ(save.StoredGameTime(), 0.0f);
  EXPECT_EQ(save.LastExitTicks(), 1234);
  EXPECT_EQ(save.LastFlushTime(), 6.0f);
  EXPECT_EQ(save.GameTime(), 0.0f);
}

TEST_F(SaveControllerTest, SaveAccumulatesGameTimeAndStampsTheLocalExitTime) {
  // With a two-hour offset local time and UTC differ, so stamping UTC by mistake would fail the
  // last check.
  clock->SetLocalOffsetMinutes(120);
  SaveController::Init(0, true, 2);
  // Init was given 2 as its starting time, so the play time is 12 - 2 = 10.
  SaveController::UpdateTime(12);
  EXPECT_EQ(SaveController::GameTime(), 10.0f);
  SaveController::SaveImmediate();
  GlobalSave onDisk = ReadSaveFile();
  EXPECT_EQ(onDisk.StoredGameTime(), 10.0f);
  EXPECT_EQ(onDisk.LastExitTime(), (SaveDateTime{clock->LocalNowTicks(), DateTimeKind::Local}));
}

TEST_F(SaveControllerTest, SimpleSavesRoundTripThroughTheFile) {
  SaveController::Init(0, true, 0);
  SaveController::GetSaveObject<SimpleBoolSave>("b")->SetValue(true);
  // 0.1f has no exact binary form and is compared exactly below, so the JSON needs enough digits
  // to restore the same float.
  SaveController::GetSaveObject<SimpleFloatSave>("f")->SetValue(0.1f);
  SaveController::GetSaveObject<SimpleIntSave>("i")->SetValue(-7);
  // 2^40 is 1099511627776, too large for 32 bits, so any narrowing on the way would show.
  SaveController::GetSaveObject<SimpleLongSave>("l")->SetValue(int64_t{1} << 40);
  // A two-byte UTF-8 character, a quote and a line break check that escaping and unescaping match.
  SaveController::GetSaveObject<SimpleStringSave>("s")->SetValue("\xC3\xA9\"\n");
  SaveController::SaveImmediate();
  EXPECT_EQ(ReadSaveFile().FindContainer(SaveKeyHash("l"))->json, "{\"value\":1099511627776}");
  SaveController::UnloadStatic();
  SaveController::Init(0, false, 0);
  EXPECT_TRUE(SaveController::GetSaveObject<SimpleBoolSave>("b")->Value());
  EXPECT_EQ(SaveController::GetSaveObject<SimpleFloatSave>("f")->Value(), 0.1f);
  EXPECT_EQ(SaveController::GetSaveObject<SimpleIntSave>("i")->Value(), -7);
  EXPECT_EQ(SaveController::GetSaveObject<SimpleLongSave>("l")->Value(), int64_t{1} << 40);
  EXPECT_EQ(SaveController::GetSaveObject<SimpleStringSave>("s")->Value(), "\xC3\xA9\"\n");
}

TEST_F(SaveControllerTest, WrongRecordTypeOrUnreadableJsonFailsTheRequest) {
  SaveController::Init(0, true, 0);
  SaveController::GetSaveObject<SimpleIntSave>("x");
  EXPECT_THROW(SaveController::GetSaveObject<SimpleLongSave>("x"), Kiln::InvalidOperationError);
  // The rejected request leaves the record with its first type, so asking for that type still
  // works.
  EXPECT_NE(SaveController::GetSaveObject<SimpleIntSave>("x"), nullptr);

  // An array is valid JSON but cannot fill this record. The request throws and leaves the stored
  // text alone, so a failed read does not replace the player's data with defaults.
  SaveController::Current()->AddContainer(SaveKeyHash("y"), "[1]");
  EXPECT_THROW(SaveController::GetSaveObject<SimpleIntSave>("y"), Kiln::FormatError);
  EXPECT_EQ(SaveController::Current()->FindContainer(SaveKeyHash("y"))->json, "[1]");
  EXPECT_FALSE(SaveController::Current()->FindContainer(SaveKeyHash("y"))->Restored);
}

TEST_F(SaveControllerTest, DeleteRemovesMainAndBackupAndSucceedsWhenNothingIsThere) {
  std::string error;
  EXPECT_TRUE(SaveController::TryDeleteSaveFile(error)) << error;
  SaveController::Init(0, true, 0);
  // Saving twice gives a backup to delete, since the backup holds the save before the latest one.
  SaveController::SaveImmediate();
  SaveController::SaveImmediate();
  ASSERT_TRUE(std::filesystem::exists(BackupPath()));
  EXPECT_TRUE(SaveController::TryDeleteSaveFile(error)) << error;
  EXPECT_FALSE(std::filesystem::exists(SavePath()));
  EXPECT_FALSE(std::filesystem::exists(BackupPath()));
}

TEST_F(SaveControllerTest, LoadEventsAndLogsFollowHowTheStoreWasMade) {
  int loaded = 0;
  SaveController::OnSaveLoaded.Add([&] { ++loaded; });
  SaveController::Init(0, true, 0);
  // Creating a clear store is not a load, so the event stays silent and a different line is
  // logged.
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Save Controller]: Created clear save!"));
  SaveController::UnloadStatic();  // drops the subscription too

  auto token = SaveController::OnSaveLoaded.Add([&] { ++loaded; });
  log.Clear();
  SaveController::Init(0, false, 0);  // no file: an empty store, nothing logged but the load line
  // Had the first subscription survived the unload, this would be 2.
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(log.Messages(LogLevel::Info), std::vector<std::string>{"[Save Controller]: Save is loaded!"});
  EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
  EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
  EXPECT_TRUE(SaveController::OnSaveLoaded.Remove(token));
  // A token works once; removing it again reports false and does not fail otherwise.
  EXPECT_FALSE(SaveController::OnSaveLoaded.Remove(token));
}

TEST_F(SaveControllerTest, GetGlobalSaveReadsTheFileWithoutTouchingTheCurrentStore) {
  SaveController::Init(0, true, 0);
  SaveController::GetSaveObject<SimpleIntSave>("n")->SetValue(1);
  SaveController::SaveImmediate();
  SaveController::GetSaveObject<SimpleIntSave>("n")->SetValue(2);
  std::shared_ptr<GlobalSave> disk = SaveController::GetGlobalSave();
  // Each side must be its own object, or the value 2 set in memory would show up in the store read
  // from disk, which still holds 1.
  EXPECT_NE(disk, SaveController::Current());
  EXPECT_EQ(disk->GetSaveObject<SimpleIntSave>("n")->Value(), 1);
  EXPECT_EQ(SaveController::GetSaveObject<SimpleIntSave>("n")->Value(), 2);

  // SaveCustom writes a given store as the save file.
  SaveController::SaveCustom(SaveController::Current());
  EXPECT_EQ(SaveController::GetGlobalSave()->GetSaveObject<SimpleIntSave>("n")->Value(), 2);
}

// Raises from Save and Delete, so that the base class's handling of exceptions can be seen without
// touching files.
class ThrowingWrapper final : public BaseSaveWrapper {
 public:
  GlobalSave Load(const std::string&) override { return {}; }
  void Save(const GlobalSave&, const std::string&) override { throw Kiln::IoError("no space"); }
  void Delete(const std::string&) override { throw Kiln::NotSupportedError("read-only"); }
};

TEST_F(SaveControllerTest, BaseWrapperTurnsRaisedErrorsIntoTypeNameAndMessage) {
  // Installed before Init, so the controller never works with the file wrapper in this test.
  BaseSaveWrapper::SetActiveWrapper(std::make_shared<ThrowingWrapper>());
  SaveController::Init(0, true, 0);
  std::string error;
  EXPECT_FALSE(SaveController::TrySaveImmediate(error));
  // The error type's short name comes first, then its message, without a namespace.
  EXPECT_EQ(error, "IoError: no space");
  EXPECT_FALSE(SaveController::TryDeleteSaveFile(error));
  EXPECT_EQ(error, "NotSupportedError: read-only");
  EXPECT_FALSE(BaseSaveWrapper::ActiveWrapper().UseThreads());
}

}  // namespace
}  // namespace Velmora
