/*
 * Drives HostAtomicFile against real files in a fresh temporary directory for each test. A normal
 * write goes to a temporary file beside the target, is read back and verified, and is then moved
 * into place, with the previous content kept in a ".bak" file. Static hooks on HostAtomicFile
 * break in at chosen points of that path, so the tests can damage a file, refuse a step or record
 * the order of steps. Results are checked on three sides: the error text, the bytes on disk and
 * the captured log. The last test reaches the same behaviour through the engine's store interface.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/DurableFileStore.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Base/HostAtomicFile.h"
#include "Base/HostAtomicFileStore.h"
#include "Engine/StaticReset.h"

namespace Velmora::Sdk {
namespace {

namespace fs = std::filesystem;
using Kiln::LogLevel;

// The bytes carry no terminator, so payload size equals text length; the "3 != 5" style figures in
// the expected errors depend on that.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Gives each test its own directory and one target path. The write helper works on the shared path
// and error members, so a test that reassigns path redirects the writes that follow.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Many tests leave their hooks set, and several of those lambdas hold references to locals
    // that are gone once the test ends. Nothing else in the fixture drops them, so the reset runs
    // on both sides of a test.
    Kiln::StaticReset::ResetAll();
    Kiln::Log::SetConsoleEnabled(false);
    std::string pattern = (fs::temp_directory_path() / "velmora-atomic-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern holds
    // the real directory name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    path = (fs::path(dir) / "file.json").string();
  }
  void TearDown() override {
    Kiln::StaticReset::ResetAll();
    std::error_code ec;
    // The overload with an error code reports a failed cleanup through ec instead of throwing out
    // of the teardown.
    fs::remove_all(dir, ec);
    Kiln::Log::SetConsoleEnabled(true);
  }

  // Reads through a plain stream, so the checks do not depend on the class under test. A missing
  // file gives the same empty string as an empty one; where that matters, test for existence
  // first.
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const std::string& file, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the content is written
    // out before the next call looks at the file. A failed open goes unnoticed here.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  bool Write(const std::string& text) {
    const Bytes payload = Of(text);
    return HostAtomicFile::TryWrite(path, &payload, error);
  }
  // Files in the directory whose name holds ".tmp-".
  int TempFiles() const {
    int count = 0;
    // The walk is recursive so that a leftover inside a subdirectory created by a write is counted
    // too.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++count;
    }
    return count;
  }

  std::string dir;
  std::string path;
  std::string error;
  Kiln::LogCapture logs;
};

TEST_F(AtomicFileTest, FirstWriteCreatesDirectoryAndMainOnlySecondKeepsBackup) {
  path = (fs::path(dir) / "missing" / "deeper" / "file.json").string();
  ASSERT_TRUE(Write("first")) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(Read(path), "first");
  // There was no earlier content to keep, so the first write must not invent a backup.
  EXPECT_FALSE(fs::exists(HostAtomicFile::BackupPath(path)));

  ASSERT_TRUE(Write("second")) << error;
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(Read(path + ".bak"), "first");
  // An empty payload is valid content, unlike a null one. It replaces "second", which moves to the
  // backup, and "first" is gone: one older generation is kept.
  ASSERT_TRUE(Write(""));
  EXPECT_EQ(Read(path), "");
  EXPECT_EQ(Read(path + ".bak"), "second");
  EXPECT_EQ(TempFiles(), 0);
  EXPECT_TRUE(logs.Messages(LogLevel::Warning).empty());
}

// Each directory the write creates is synced into its parent before the file's own rename, so a crash cannot
// lose the new directory together with the first file committed inside it.
TEST_F(AtomicFileTest, DirectoriesItCreatesAreSyncedIntoTheirParentsBeforeTheCommit) {
  const std::string missing = (fs::path(dir) / "missing").string();
  const std::string deeper = (fs::path(missing) / "deeper").string();
  path = (fs::path(deeper) / "file.json").string();
  std::vector<std::string> steps;
  // The hook sees each step with the path it acts on. Three kinds are recorded and the others pass
  // unrecorded, so the expected list below stays independent of them.
  HostAtomicFile::StepInjector = [&](HostAtomicFile::Step step, const std::string& at) {
    using S = HostAtomicFile::Step;
    if (step == S::CreateDirectory) steps.push_back("mkdir " + at);
    if (step == S::SyncDirectory) steps.push_back("sync " + at);
    if (step == S::Rename) steps.push_back("rename " + at);
    // A default fault carries no error, so the step goes ahead as usual.
    return HostAtomicFile::StepFault{};
  };
  ASSERT_TRUE(Write("first")) << error;
  // Order matters here: each new directory is made durable in its parent before anything is placed
  // below it, and the final sync of the innermost directory covers the rename itself.
  EXPECT_EQ(steps, (std::vector<std::string>{"mkdir " + missing, "sync " + dir, "mkdir " + deeper, "sync " + missing,
                                             "rename " + path, "sync " + deeper}));
}

// Before every system call of a replace, the main file holds the previous or the new content in full, so a crash
// at any moment leaves it readable without the backup; a file system without hard links gets the two renames.
TEST_F(AtomicFileTest, TheMainFileIsCompleteAtEveryStepOfAReplace) {
  using S = HostAtomicFile::Step;
  // Both rounds begin by writing "older" and "original", so each replace starts with a main file
  // and a backup whatever the previous round left behind.
  for (const bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
    ASSERT_TRUE(Write("older")) << error;
    ASSERT_TRUE(Write("original")) << error;
    std::vector<std::string> seen;
    int linkCalls = 0;
    HostAtomicFile::StepInjector = [&](S step, const std::string&) {
      // The marker keeps a missing file apart from an empty one, which Read alone cannot do.
      seen.push_back(fs::exists(path) ? Read(path) : "<missing>");
      HostAtomicFile::StepFault fault;
      // The second Link call is the link itself (the first removes the old backup).
      if (step == S::Link && ++linkCalls == 2 && !hardLinks) fault.error = EPERM;
      return fault;
    };
    ASSERT_TRUE(Write("new")) << error;
    // Clearing the hook stops it from recording the writes of the next round and from using this
    // round's locals after they end.
    HostAtomicFile::StepInjector = nullptr;
    EXPECT_EQ(linkCalls, 2);
    // The step by step check applies to the hard link route alone. With two renames there is a
    // moment when the main file has moved away and its replacement has not arrived, so "<missing>"
    // may be seen.
    if (hardLinks) {
      for (const std::string& content : seen) EXPECT_TRUE(content == "original" || content == "new") << content;
    }
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Read(path + ".bak"), "original");
    EXPECT_EQ(TempFiles(), 0);
  }
}

TEST_F(AtomicFileTest, ArgumentsAreChecked) {
  const Bytes payload = Of("x");
  EXPECT_FALSE(HostAtomicFile::TryWrite("", &payload, error));
  EXPECT_EQ(error, "path is empty");
  // Null is refused with its own text, while an empty payload is accepted as content.
  EXPECT_FALSE(HostAtomicFile::TryWrite(path, nullptr, error));
  EXPECT_EQ(error, "payload is null");
  EXPECT_FALSE(fs::exists(path));

  // An empty path must not reach the ".bak" file of the working directory.
  const fs::path previous = fs::current_path();
  // Appending ".bak" to an empty path would name a file in the working directory, so the test
  // moves there and plants one to see whether it survives.
  fs::current_path(dir);
  Put(".bak", "someone else's file");
  EXPECT_FALSE(HostAtomicFile::TryDelete("", error));
  EXPECT_EQ(error, "path is empty");
  EXPECT_TRUE(fs::exists(".bak"));
  // The working directory belongs to the whole process and must be restored before the teardown
  // removes the directory it points to.
  fs::current_path(previous);
}

TEST_F(AtomicFileTest, WriteFailureInjectorFailsAfterTempIsWrittenAndLeavesFilesAlone) {
  // Two writes leave both a main file and a backup, so the test can show that a failed third write
  // touches neither.
  ASSERT_TRUE(Write("one"));
  ASSERT_TRUE(Write("two"));
  std::string seenTemp;
  std::string tempContent;
  // The hook receives the temporary file's name, and any text it returns fails the write and
  // appears after "injected: ".
  HostAtomicFile::WriteFailureInjector = [&](const std::string& temp) {
    seenTemp = temp;
    tempContent = Read(temp);
    return std::string("x");
  };
  EXPECT_FALSE(Write("three"));
  EXPECT_EQ(error, "injected: x");
  // The dots of the path are escaped so they match literally. A full match then shows that the
  // temporary file sits beside the target, with a suffix of 32 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(seenTemp, std::regex(std::regex_replace(path, std::regex("[.]"), "\\.") +
                                                    "\\.tmp-[0-9a-f]{32}")))
      << seenTemp;
  EXPECT_EQ(tempContent, "three") << "the temporary file is complete when the injector runs";
  EXPECT_EQ(Read(path), "two");
  EXPECT_EQ(Read(path + ".bak"), "one");
  EXPECT_EQ(TempFiles(), 0);

  // An injector answering empty text lets the write through; each write gets a fresh temporary name.
  std::string firstTemp;
  HostAtomicFile::WriteFailureInjector = [&](const std::string& temp) {
    if (firstTemp.empty()) firstTemp = temp;
    return std::string();
  };
  EXPECT_TRUE(Write("four"));
  EXPECT_TRUE(Write("five"));
  EXPECT_NE(firstTemp, seenTemp);
  EXPECT_EQ(Read(path), "five");
}

TEST_F(AtomicFileTest, TemporaryFileThatDoesNotReadBackFailsTheWrite) {
  ASSERT_TRUE(Write("old"));
  struct Case { const char* name; std::string damaged; const char* error; };
  // The length is compared before the hash. "ne" has 2 bytes against 3 and stops at the length,
  // while "nEw" has the right 3 bytes and can be told apart by its hash alone.
  const Case cases[] = {
      {"shorter", "ne", "verify temp failed: length mismatch (2 != 3)"},
      {"same length, other bytes", "nEw", "verify temp failed: hash mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hook runs after the temporary file is written and before it is verified, so damage done
    // here looks like a write that went wrong on disk. The empty answer lets the write continue
    // into verification.
    HostAtomicFile::WriteFailureInjector = [&](const std::string& temp) {
      Put(temp, c.damaged);
      return std::string();
    };
    EXPECT_FALSE(Write("new"));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(TempFiles(), 0);
  }
  HostAtomicFile::WriteFailureInjector = [&](const std::string& temp) {
    fs::remove(temp);
    return std::string();
  };
  EXPECT_FALSE(Write("new"));
  EXPECT_EQ(error, "verify temp failed: file not found");
}

TEST_F(AtomicFileTest, ReplaceFailureInjectorIsConsultedOnlyWhenMainExists) {
  int calls = 0;
  HostAtomicFile::ReplaceFailureInjector = [&](const std::string& temp) {
    ++calls;
    EXPECT_NE(temp.find(".tmp-"), std::string::npos);
    return std::string("boom");
  };
  // With no main file the write takes the plain move route, so the replace hook is not asked and
  // its "boom" cannot stop the write.
  ASSERT_TRUE(Write("first")) << error;
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(Write("second"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, "replace injected failure: boom");
  EXPECT_EQ(Read(path), "first");
  // No backup exists after the failure, which shows that the hook runs before the old content is
  // given its second name.
  EXPECT_FALSE(fs::exists(path + ".bak"));
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(AtomicFileTest, ReplaceThatFailsKeepsOriginalAndReportsIt) {
  ASSERT_TRUE(Write("original"));
  // A non-empty directory where the backup must go makes the first rename of the replace fail.
  fs::create_directories(path + ".bak/blocker");
  EXPECT_FALSE(Write("new"));
  // Searching backwards from position 0 makes this a test for a prefix. The text after it comes
  // from the failed operation and is left open.
  EXPECT_EQ(error.rfind("atomic replace failed: IoError: ", 0), 0u) << error;
  EXPECT_TRUE(logs.Contains(LogLevel::Warning,
                            "[Velmora][SDK] atomic replace failed; original file is preserved, no fallback is used. "
                            "backupHasNewPayload=False"));
  EXPECT_EQ(Read(path), "original");
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(AtomicFileTest, ReplaceFailingAtItsSecondStepPutsTheMainFileBack) {
  ASSERT_TRUE(Write("older"));
  ASSERT_TRUE(Write("original"));
  // With the temporary file gone, the main file has already moved to the backup when the second rename fails.
  HostAtomicFile::ReplaceFailureInjector = [](const std::string& temp) {
    fs::remove(temp);
    return std::string();
  };
  // The temporary file passed verification before the hook removed it, so the failure comes from
  // the replace itself and not from the read-back.
  EXPECT_FALSE(Write("new"));
  EXPECT_EQ(error.rfind("atomic replace failed: IoError: ", 0), 0u) << error;
  EXPECT_TRUE(logs.ContainsFragment(LogLevel::Warning, "backupHasNewPayload=False"));
  EXPECT_EQ(Read(path), "original");
  Bytes payload;
  // Starting from true proves that the call sets the flag to false itself.
  bool usedBackup = true;
  ASSERT_TRUE(HostAtomicFile::TryReadWithBackup(path, payload, error, usedBackup));
  EXPECT_EQ(payload, Of("original"));
  EXPECT_FALSE(usedBackup);
}

TEST_F(AtomicFileTest, MoveThatFailsReportsIt) {
  // A directory at the main path is no main file, and nothing can be moved onto it.
  fs::create_directories(path);
  // Since a directory does not count as a main file, the write takes the move route, and the error
  // says "move" rather than "replace".
  EXPECT_FALSE(Write("new"));
  EXPECT_EQ(error.rfind("atomic move failed: IoError: ", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(AtomicFileTest, FailureReportedAfterTheNewPayloadIsInPlaceCountsAsCommitted) {
  // The reported failure comes after the new content has reached its place. The outcome is decided
  // by what is on disk, so the write succeeds, clears the error and leaves just a warning.
  HostAtomicFile::CommitFailureInjector = [](const std::string&) { return std::string("sync failed"); };
  ASSERT_TRUE(Write("first")) << error;
  EXPECT_TRUE(logs.Contains(LogLevel::Warning,
                            "[Velmora][SDK] atomic move reported IoError but the new payload is already committed; "
                            "treated as committed."));
  // The first write had no main file and covered the move wording; this one finds a main file and
  // covers the replace wording.
  ASSERT_TRUE(Write("second")) << error;
  EXPECT_EQ(error, "");
  EXPECT_TRUE(logs.Contains(LogLevel::Warning,
                            "[Velmora][SDK] atomic replace reported IoError but the new payload is already "
                            "committed; treated as committed."));
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(Read(path + ".bak"), "first");
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(AtomicFileTest, AfterCommitHookRunsOnceNewContentIsInPlaceAndItsFailuresAreOnlyLogged) {
  std::string seenPath;
  std::string seenContent;
  HostAtomicFile::AfterCommitHook = [&](const std::string& mainPath) {
    seenPath = mainPath;
    seenContent = Read(mainPath);
    // The hook throws after the commit, when the write can no longer be undone, so the exception
    // must not turn the result into a failure.
    throw Kiln::IoError("hook broke");
  };
  ASSERT_TRUE(Write("payload")) << error;
  EXPECT_EQ(seenPath, path);
  EXPECT_EQ(seenContent, "payload");
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "[Velmora][SDK] after-commit hook failed: IoError"));
  EXPECT_EQ(logs.Count("hook broke"), 0u) << "only the type name is logged";

  // An exception from outside the engine's own types is logged under the general name "Exception"
  // instead of its real type.
  HostAtomicFile::AfterCommitHook = [](const std::string&) { throw std::runtime_error("x"); };
  ASSERT_TRUE(Write("again"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "[Velmora][SDK] after-commit hook failed: Exception"));
}

TEST_F(AtomicFileTest, CommittedWriteWhoseReadBackFailsStillSucceedsWithWarning) {
  ASSERT_TRUE(Write("older"));
  // The hook runs between the commit and the final read-back, so it can spoil the main file there:
  // "bad" has 3 bytes where "newer" has 5. The backup still holds "older", hence
  // backupHasPayload=False.
  HostAtomicFile::AfterCommitHook = [&](const std::string& mainPath) { Put(mainPath, "bad"); };
  EXPECT_TRUE(Write("newer"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning,
                            "[Velmora][SDK] write is committed but post-commit read-back failed: length mismatch "
                            "(3 != 5) (backupHasPayload=False)"));
  // "THIRD" has the right length but other bytes, which gives the hash message. The backup now
  // holds exactly the payload that was written, so the flag turns True.
  HostAtomicFile::AfterCommitHook = [&](const std::string& mainPath) {
    Put(mainPath + ".bak", "third");
    Put(mainPath, "THIRD");
  };
  EXPECT_TRUE(Write("third"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning,
                            "[Velmora][SDK] write is committed but post-commit read-back failed: hash mismatch "
                            "(backupHasPayload=True)"));
}

TEST_F(AtomicFileTest, ReadsFallBackToBackup) {
  // The stale content and the true flag below show that failed reads clear both outputs rather
  // than leave old values in them.
  Bytes payload = Of("stale");
  bool usedBackup = true;
  EXPECT_FALSE(HostAtomicFile::TryRead(path, payload, error));
  EXPECT_EQ(error, "file not found");
  EXPECT_TRUE(payload.empty());
  EXPECT_FALSE(HostAtomicFile::TryReadWithBackup(path, payload, error, usedBackup));
  EXPECT_EQ(error, "file not found");
  EXPECT_FALSE(usedBackup);

  Put(path + ".bak", "from backup");
  ASSERT_TRUE(HostAtomicFile::TryReadWithBackup(path, payload, error, usedBackup));
  EXPECT_EQ(payload, Of("from backup"));
  EXPECT_TRUE(usedBackup);

  // The backup is still there, yet a readable main file wins. The large size also covers content
  // far longer than the short texts used elsewhere.
  Put(path, std::string(300000, 'm'));
  ASSERT_TRUE(HostAtomicFile::TryReadWithBackup(path, payload, error, usedBackup));
  EXPECT_EQ(payload.size(), 300000u);
  EXPECT_FALSE(usedBackup);

  fs::create_directories(dir + "/adir");
  EXPECT_FALSE(HostAtomicFile::TryRead(dir + "/adir", payload, error));
  EXPECT_EQ(error, "file not found") << "a directory is no file";
}

TEST_F(AtomicFileTest, DeleteRemovesBackupAndMain) {
  struct Case { const char* name; bool main; bool backup; };
  const Case cases[] = {{"both", true, true}, {"only backup", false, true}, {"only main", true, false},
                        {"neither", false, false}};
  // Each case deletes what it created, so the next one starts from an empty slate. The "neither"
  // case fixes that deleting absent files counts as success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.main) Put(path, "m");
    if (c.backup) Put(path + ".bak", "b");
    EXPECT_TRUE(HostAtomicFile::TryDelete(path, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".bak"));
  }
  // A main file that cannot be removed is reported.
  fs::create_directories(dir + "/locked");
  const std::string locked = dir + "/locked/file";
  Put(locked, "m");
  // Removing a file needs write permission on its directory, not on the file, so taking that away
  // makes the delete fail.
  fs::permissions(dir + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Root is not held back by permission bits, so the result is not checked when the tests run as
  // root.
  const bool root = ::geteuid() == 0;
  const bool deleted = HostAtomicFile::TryDelete(locked, error);
  // Permissions come back before any check, or the teardown could not remove the directory.
  fs::permissions(dir + "/locked", fs::perms::owner_all);
  if (!root) {
    EXPECT_FALSE(deleted);
    EXPECT_EQ(error.rfind("IoError: ", 0), 0u) << error;
  }
}

TEST_F(AtomicFileTest, BytesEqualNeedsTwoPresentEqualPayloads) {
  const Bytes a = Of("abc");
  const Bytes same = Of("abc");
  const Bytes other = Of("abd");
  const Bytes longer = Of("abcd");
  const Bytes empty;
  // The two operands are separate objects, so equality must come from their content and not from
  // their address.
  EXPECT_TRUE(HostAtomicFile::BytesEqual(&a, &same));
  EXPECT_TRUE(HostAtomicFile::BytesEqual(&empty, &empty));
  EXPECT_FALSE(HostAtomicFile::BytesEqual(&a, &other));
  EXPECT_FALSE(HostAtomicFile::BytesEqual(&a, &longer));
  EXPECT_FALSE(HostAtomicFile::BytesEqual(&a, nullptr));
  // Two null pointers do not count as equal: a missing payload matches nothing, while two empty
  // ones do match.
  EXPECT_FALSE(HostAtomicFile::BytesEqual(nullptr, nullptr));
}

TEST_F(AtomicFileTest, InstalledStoreGivesTheEngineBackupsAndFallBack) {
  InstallHostAtomicFileStore();
  // The store is fetched after the installation, so the calls below reach the installed one.
  Kiln::IDurableFileStore& store = Kiln::DurableFileStore::Current();
  const Bytes first = Of("v1");
  const Bytes second = Of("v2");
  ASSERT_TRUE(store.TryWrite(path, first, error)) << error;
  ASSERT_TRUE(store.TryWrite(path, second, error)) << error;
  EXPECT_EQ(Read(path + ".bak"), "v1");
  // With the main file gone, the read has to fall back to the backup and return "v1", the older
  // payload, while raising usedBackup.
  fs::remove(path);
  Bytes read;
  bool usedBackup = false;
  ASSERT_TRUE(store.TryReadWithBackup(path, read, error, usedBackup));
  EXPECT_EQ(read, first);
  EXPECT_TRUE(usedBackup);
  // The main file is already missing here, and the delete must still succeed and remove the
  // backup.
  EXPECT_TRUE(store.TryDelete(path, error));
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

}  // namespace
}  // namespace Velmora::Sdk
