/*
 * Runs the journal against real files as a list keyed by kind and id. Changes go through TryUpsert
 * and TryRemove to a main file with a .bak beside it, while reads are answered from a cached copy.
 * ResetCacheForChecks drops that cache, so the next Find, All or Data has to load from disk, as
 * after a restart. Trouble is staged by writing damaged files directly or by setting the static
 * WriteFailureInjector.
 */
#include "Sdk/Host/HostJournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Base/HostAtomicFile.h"
#include "Engine/PlayerPrefs.h"
#include "Save/Serializer.h"
#include "Support/TestApp.h"

namespace Velmora::Sdk {
namespace {

class HostJournalTest : public Kiln::Testing::TestApp {
 protected:
  // The base set-up runs first because it provides DataDir(). The serializer is then pointed
  // there, the folder in which CorruptCopies looks for the journal's files.
  void SetUp() override {
    TestApp::SetUp();
    Serializer::SetPersistentDataPath(DataDir());
  }
  // Hands out a shared entry so a test can go on changing it after an upsert and read the
  // timestamps the journal stored in it.
  static HostJournalEntryPtr Entry(const std::string& kind, const std::string& id, const std::string& state = "") {
    auto entry = std::make_shared<HostJournalEntry>();
    entry->kind = kind;
    entry->id = id;
    entry->state = state;
    return entry;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Writes straight to the path, so the .bak beside it stays as it was. The damage tests depend on
  // that.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  bool Logged(std::string_view fragment) { return Logs().Count(fragment) > 0; }
  // Matches on the start of the name only, so copies can be counted without knowing what the
  // journal puts after "corrupt-".
  std::vector<std::string> CorruptCopies() const {
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(DataDir())) {
      if (item.path().filename().string().rfind("velmora-journal.json.corrupt-", 0) == 0) {
        found.push_back(item.path().string());
      }
    }
    return found;
  }
};

TEST_F(HostJournalTest, UpsertKeepsOneEntryWithFirstCreatedAtAndWritesTheRecordForm) {
  std::string error;
  auto entry = Entry("purchase", "abc", "created");
  ASSERT_TRUE(HostJournal::TryUpsert(entry, error)) << error;
  const int64_t created = entry->createdAt;
  // The test moves the clock itself, so updatedAt must come out at exactly created + 5000, while
  // createdAt keeps the value from the first upsert.
  Clock().AdvanceMs(5000);
  entry->state = "pending";
  ASSERT_TRUE(HostJournal::TryUpsert(entry, error)) << error;
  // The same id under another kind is a separate entry: it neither replaces the purchase nor adds
  // to the purchase list.
  ASSERT_TRUE(HostJournal::TryUpsert(Entry("redeem", "abc"), error)) << error;

  ASSERT_EQ(HostJournal::All("purchase").size(), 1u);
  EXPECT_EQ(entry->createdAt, created);
  EXPECT_EQ(entry->updatedAt, created + 5000);
  const std::string file = Read(HostJournal::JournalPath());
  // rfind with position 0 tests only the start of the text, so this pins the version and the order
  // of the first fields without fixing the timestamps.
  EXPECT_EQ(file.rfind("{\"version\":2,\"entries\":[{\"id\":\"abc\",\"kind\":\"purchase\",\"accountHash\":\"\",", 0), 0u)
      << file;
  EXPECT_NE(file.find("\"state\":\"pending\""), std::string::npos);
  EXPECT_NE(file.find("\"toastShown\":false}"), std::string::npos);

  // A fresh process reads the same journal back.
  HostJournal::ResetCacheForChecks();
  ASSERT_NE(HostJournal::Find("purchase", "abc"), nullptr);
  EXPECT_EQ(HostJournal::Find("purchase", "abc")->state, "pending");
  EXPECT_EQ(HostJournal::Find("redeem", "abc")->kind, "redeem");
  // An empty kind matches nothing; it is not a wildcard for the two entries that share this id.
  EXPECT_EQ(HostJournal::Find("", "abc"), nullptr);
}

TEST_F(HostJournalTest, IncompleteEntriesAndNoOpRemovalsWriteNothing) {
  std::string error;
  EXPECT_FALSE(HostJournal::TryUpsert(Entry("", "abc"), error));
  EXPECT_EQ(error, "journal entry is incomplete");
  EXPECT_FALSE(HostJournal::TryUpsert(nullptr, error));
  // Removing what is not there counts as success, since the wanted state already holds, and it
  // must not create a file either.
  EXPECT_TRUE(HostJournal::TryRemove("purchase", "missing", error));
  EXPECT_TRUE(HostJournal::TryRemove("", "", error));
  EXPECT_FALSE(std::filesystem::exists(HostJournal::JournalPath()));
}

TEST_F(HostJournalTest, FailedWriteLeavesTheJournalInForce) {
  std::string error;
  ASSERT_TRUE(HostJournal::TryUpsert(Entry("purchase", "kept"), error));
  // A non-empty text from the injector makes the write fail. Both changes below must then be
  // undone in memory too, or the game would act on entries that vanish at the next start.
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  EXPECT_FALSE(HostJournal::TryUpsert(Entry("purchase", "new"), error));
  EXPECT_FALSE(HostJournal::TryRemove("purchase", "kept", error));
  HostAtomicFile::WriteFailureInjector = nullptr;
  EXPECT_EQ(HostJournal::Find("purchase", "new"), nullptr);
  EXPECT_NE(HostJournal::Find("purchase", "kept"), nullptr);
  // The lookups above were answered from memory; after this reset the count comes from the file,
  // which must still hold just "kept".
  HostJournal::ResetCacheForChecks();
  EXPECT_EQ(HostJournal::Data()->entries.size(), 1u);
}

TEST_F(HostJournalTest, CapacityLimitBlocksUpsertsUntilEntriesAreRemoved) {
  std::string error;
  auto big = Entry("purchase", "big");
  // Leaves 400 bytes under the limit for the other fields, so this entry fits by itself, while the
  // 1000 bytes of the next one cannot fit beside it.
  big->rewardsJson = std::string(HostJournal::MaxFileBytes - 400, 'x');
  ASSERT_TRUE(HostJournal::TryUpsert(big, error)) << error;
  auto over = Entry("purchase", "over");
  over->rewardsJson = std::string(1000, 'y');
  EXPECT_FALSE(HostJournal::TryUpsert(over, error));
  EXPECT_EQ(error.rfind("journal exceeds limit (", 0), 0u) << error;
  EXPECT_TRUE(Logged("[Velmora][SDK] journal capacity exceeded; purchase/redeem blocked."));
  EXPECT_EQ(HostJournal::Data()->entries.size(), 1u);
  // Removal has to work while new entries are refused, because it is what makes room again.
  ASSERT_TRUE(HostJournal::TryRemove("purchase", "big", error));
  EXPECT_TRUE(HostJournal::TryUpsert(over, error)) << error;
}

TEST_F(HostJournalTest, DamagedMainFileIsQuarantinedAndTheBackupTakesOver) {
  std::string error;
  ASSERT_TRUE(HostJournal::TryUpsert(Entry("purchase", "one"), error));
  ASSERT_TRUE(HostJournal::TryUpsert(Entry("purchase", "two"), error));  // "one" alone is in .bak now
  const std::string path = HostJournal::JournalPath();
  struct Case {
    const char* name;
    const char* main;
  };
  const Case cases[] = {
      {"garbage", "\x01not json"},
      {"entries of the wrong shape", "{\"version\":2,\"entries\":[1,2]}"},
      {"entries not an array", "{\"version\":2,\"entries\":{}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies left by the previous case go first, so the count of one below belongs to this case
    // alone.
    for (const std::string& copy : CorruptCopies()) std::filesystem::remove(copy);
    Write(path, c.main);
    // Without the reset the cached entries would answer and the damaged file would never be read.
    HostJournal::ResetCacheForChecks();
    const auto data = HostJournal::Data();
    ASSERT_EQ(data->entries.size(), 1u);
    // Each case finds "one" again, so loading from the backup must leave the backup itself intact.
    EXPECT_EQ(data->entries[0]->id, "one");
    ASSERT_EQ(CorruptCopies().size(), 1u);
    EXPECT_EQ(Read(CorruptCopies()[0]), c.main);
    EXPECT_TRUE(Logged("[Velmora][SDK] journal main file is unreadable; using .bak."));
  }
  // The next change writes a fresh main file.
  ASSERT_TRUE(HostJournal::TryUpsert(Entry("purchase", "three"), error));
  HostJournal::ResetCacheForChecks();
  // "one" came back from the backup and "three" was just added. "two" was only in the main file
  // that got damaged, so it is lost.
  EXPECT_EQ(HostJournal::All("purchase").size(), 2u);
}

TEST_F(HostJournalTest, BothFilesDamagedStartsEmptyAndMissingMainUsesBackup) {
  const std::string path = HostJournal::JournalPath();
  Write(path, "{");
  // Valid JSON, but an array where the journal expects an object, so the backup is of no use
  // either.
  Write(HostAtomicFile::BackupPath(path), "[]");
  EXPECT_TRUE(HostJournal::Data()->entries.empty());
  EXPECT_TRUE(Logged("[Velmora][SDK] journal is corrupted: "));
  EXPECT_EQ(CorruptCopies().size(), 1u);

  std::filesystem::remove(path);
  // An entry with only id and kind is enough to load, and a version 1 file is presented as version
  // 2 once read.
  Write(HostAtomicFile::BackupPath(path), "{\"version\":1,\"entries\":[{\"id\":\"b\",\"kind\":\"purchase\"}]}");
  HostJournal::ResetCacheForChecks();
  EXPECT_EQ(HostJournal::Data()->version, 2);
  EXPECT_NE(HostJournal::Find("purchase", "b"), nullptr);
  EXPECT_TRUE(Logged("[Velmora][SDK] journal main file is missing; using .bak."));
}

TEST_F(HostJournalTest, LegacyPreferenceJournalIsMigratedOnce) {
  Kiln::PlayerPrefs::SetString(HostJournal::LegacyPrefsKey,
                               "{\"version\":1,\"entries\":[{\"id\":\"p1\",\"kind\":\"purchase\",\"state\":\"created\"},"
                               "{\"id\":\"r1\",\"kind\":\"redeem\",\"state\":\"pending\"}]}");
  EXPECT_EQ(HostJournal::Data()->entries.size(), 2u);
  EXPECT_FALSE(Kiln::PlayerPrefs::HasKey(HostJournal::LegacyPrefsKey));
  // The preference key is gone by now, so the entry found after this reset can only come from the
  // journal file.
  HostJournal::ResetCacheForChecks();
  EXPECT_EQ(HostJournal::Find("redeem", "r1")->state, "pending");
}

TEST_F(HostJournalTest, LegacyMigrationThatCannotWriteIsDeferred) {
  Kiln::PlayerPrefs::SetString(HostJournal::LegacyPrefsKey, "{\"entries\":[{\"id\":\"p1\",\"kind\":\"purchase\"}]}");
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("read-only"); };
  // The entries are usable in memory although the file could not be written. The key must stay, as
  // it is still their only lasting copy.
  EXPECT_NE(HostJournal::Find("purchase", "p1"), nullptr);
  EXPECT_TRUE(Kiln::PlayerPrefs::HasKey(HostJournal::LegacyPrefsKey));
  EXPECT_TRUE(Logged("[Velmora][SDK] journal migration deferred: "));

  // An unreadable legacy value yields an empty journal and a log line, not a failure for the
  // caller.
  Kiln::PlayerPrefs::SetString(HostJournal::LegacyPrefsKey, "{broken");
  HostJournal::ResetCacheForChecks();
  EXPECT_TRUE(HostJournal::Data()->entries.empty());
  EXPECT_TRUE(Logged("[Velmora][SDK] legacy journal is unreadable: FormatError"));
}

TEST_F(HostJournalTest, RedeemRequestsAreMarkedAndCleared) {
  std::string requestId, error;
  // The journal makes up the request id and returns it through requestId. It is the entry's id as
  // well, so the caller needs it to clear the request later.
  ASSERT_TRUE(HostJournal::TryMarkRedeemRequested("acct", "c0de", 3, requestId, error)) << error;
  ASSERT_EQ(requestId.size(), 32u);
  auto entry = HostJournal::Find("redeem_request", requestId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, "requested");
  EXPECT_EQ(entry->generation, 3);
  EXPECT_EQ(entry->codeHash, "c0de");
  ASSERT_TRUE(HostJournal::TryClearRedeemRequest(requestId, error));
  EXPECT_EQ(HostJournal::Find("redeem_request", requestId), nullptr);
}

}  // namespace
}  // namespace Velmora::Sdk
