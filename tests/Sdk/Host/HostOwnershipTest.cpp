#include "Sdk/Host/HostOwnership.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Base/HostAtomicFile.h"
#include "Base/RecordJson.h"
#include "Engine/Clock.h"
#include "Game/LevelSave.h"
#include "Save/SaveController.h"
#include "Save/SaveFixture.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostSaveStore.h"

namespace Velmora::Sdk {
namespace {

TEST(AccountScopeTest, HashesAreStableSaltedAndEmptyForEmpty) {
  EXPECT_EQ(AccountScope::Hash(""), "");
  EXPECT_EQ(AccountScope::ShortHash(""), "");
  std::string hash = AccountScope::Hash("player-1");
  EXPECT_EQ(hash.size(), 24u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(hash, AccountScope::Hash("player-1"));
  EXPECT_NE(hash, AccountScope::Hash("player-2"));
  // The salt is part of the digest: the plain SHA-256 prefix of the id is not the account hash.
  EXPECT_NE(hash, AccountScope::ShortHash("player-1").substr(0, 24));
  // Bindings and journal entries on devices hold these digests: sha256("emulator-player|" + salt) begins so.
  EXPECT_EQ(AccountScope::Hash("emulator-player"), "23abbf4b9393a397963820ad");
  // sha256("abc") begins ba7816bf8f01cfea.
  EXPECT_EQ(AccountScope::ShortHash("abc"), "ba7816bf8f01cfea");
}

TEST(AccountScopeTest, SafeSnippetTrimsThenCuts) {
  struct Case { const char* value; size_t max; const char* expected; };
  const Case cases[] = {{"  abcdef  ", 3, "abc"}, {"", 5, ""}, {" \t\n", 5, ""}, {"ab", 5, "ab"}, {"ééé", 2, "éé"},
                      {"\xC2\xA0" "abc" "\xE3\x80\x80", 5, "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(AccountScope::SafeSnippet(c.value, c.max), c.expected);
  }
  // For a log line the control characters inside are written out.
  EXPECT_EQ(AccountScope::LogSnippet(" REGION\nforged line\x01 ", 20), "REGION<U+000A>forged line<U+0001>");
}

TEST(AccountScopeTest, IsCurrentNeedsTwoEqualNonEmptyHashes) {
  // With no account set, comparing "" with the current hash could look like a match, so emptiness
  // has to be refused separately.
  AccountScope::Clear();
  EXPECT_FALSE(AccountScope::IsCurrent(""));
  EXPECT_FALSE(AccountScope::IsCurrent("abc"));
}

class HostOwnershipTest : public Testing::SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    bindingPath = (std::filesystem::path(dir) / HostOwnership::DefaultFileName).string();
    HostOwnership::SetBindingPathForChecks(bindingPath);
    // Stands in for the real clear: it counts the calls and fails on demand with a text the tests
    // can recognise. It captures this fixture, so it must not outlive it.
    HostOwnership::AccountDataClearer = [this](std::string& error) {
      ++clearCalls;
      if (!clearResult) error = "disk says no";
      return clearResult;
    };
  }
  void TearDown() override {
    // The hook is static and still points into this fixture, so the real clearer is put back
    // before the fixture goes away.
    HostOwnership::AccountDataClearer = [](std::string& error) { return HostSaveStore::ClearActiveAccountData(error); };
    SaveFixture::TearDown();
  }
  // Imitates a restart: the session result is forgotten, the binding file stays. The diagnostic
  // lands in the fixture's error member, where the tests read it.
  OwnershipResolution ResolveInNewSession(const std::string& hash) {
    HostOwnership::ResetSession();
    return HostOwnership::Resolve(hash, error);
  }
  // Reads the file itself instead of asking HostOwnership, so a result held only in memory cannot
  // pass for a written one.
  HostOwnership::BindingDto BindingOnDisk() {
    return RecordJson::Read<HostOwnership::BindingDto>(ReadFile(bindingPath));
  }

  std::string bindingPath;
  std::string error;
  int clearCalls = 0;
  bool clearResult = true;
  const std::string accountA = AccountScope::Hash("user-a");
  const std::string accountB = AccountScope::Hash("user-b");
};

TEST_F(HostOwnershipTest, FirstSignInBindsThenTheSameAccountContinuesWithoutWriting) {
  EXPECT_EQ(ResolveInNewSession(""), OwnershipResolution::NoAccount);
  EXPECT_FALSE(std::filesystem::exists(bindingPath));

  Kiln::ScopedFakeClock clock;
  clock->SetUtcNowUnixMs(1767225600123LL);
  EXPECT_EQ(ResolveInNewSession(accountA), OwnershipResolution::BoundFirst);
  HostOwnership::BindingDto onDisk = BindingOnDisk();
  EXPECT_EQ(onDisk.version, 1);
  EXPECT_EQ(onDisk.accountHash, accountA);
  EXPECT_EQ(onDisk.boundAt, 1767225600123LL) << "stamped by the game's wall clock";
  EXPECT_TRUE(HostOwnership::IsResolvedFor(accountA));
  EXPECT_FALSE(HostOwnership::IsResolvedFor(accountB));

  auto writtenAt = std::filesystem::last_write_time(bindingPath);
  EXPECT_EQ(ResolveInNewSession(accountA), OwnershipResolution::AlreadyBound);
  EXPECT_EQ(std::filesystem::last_write_time(bindingPath), writtenAt);
  EXPECT_FALSE(std::filesystem::exists(HostAtomicFile::BackupPath(bindingPath)));
  EXPECT_EQ(clearCalls, 0);
}

TEST_F(HostOwnershipTest, AnotherAccountClearsTheOldDataFirstOrKeepsEverythingWhenTheClearFails) {
  ASSERT_EQ(ResolveInNewSession(accountA), OwnershipResolution::BoundFirst);

  // When the old data cannot be cleared, the binding has to stay with the first account. Rebinding
  // anyway would hand that account's progress to the second one.
  clearResult = false;
  EXPECT_EQ(ResolveInNewSession(accountB), OwnershipResolution::ClearFailed);
  EXPECT_EQ(error, "disk says no");
  EXPECT_EQ(BindingOnDisk().accountHash, accountA);
  EXPECT_FALSE(HostOwnership::IsResolvedFor(accountB));

  clearResult = true;
  EXPECT_EQ(ResolveInNewSession(accountB), OwnershipResolution::ClearedOldAccount);
  // One call is the failed attempt and the other the retry, so a failed clear is not remembered as
  // done.
  EXPECT_EQ(clearCalls, 2);
  EXPECT_EQ(BindingOnDisk().accountHash, accountB);
  EXPECT_TRUE(HostOwnership::IsLocalSaveBoundToOtherAccount(accountA));
  EXPECT_FALSE(HostOwnership::IsLocalSaveBoundToOtherAccount(accountB));
}

TEST_F(HostOwnershipTest, AnAccountWhoseSnapshotWasAppliedIsReboundWithoutClearing) {
  ASSERT_EQ(ResolveInNewSession(accountA), OwnershipResolution::BoundFirst);
  HostOwnership::ResetSession();
  // The notice has to come between the reset and Resolve, which ResolveInNewSession leaves no room
  // for, so the steps are written out here. The local data already belongs to the new account, and
  // clearing it would destroy what was just restored.
  HostOwnership::NotifySnapshotApplied(accountB);
  EXPECT_EQ(HostOwnership::Resolve(accountB, error), OwnershipResolution::BoundAfterRestore);
  EXPECT_EQ(clearCalls, 0);
  EXPECT_EQ(BindingOnDisk().accountHash, accountB);

  // A snapshot applied for someone else does not spare the clear.
  HostOwnership::ResetSession();
  // The binding now names the second account and so does the snapshot, but the first one signs in,
  // so the data is foreign to it and is cleared.
  HostOwnership::NotifySnapshotApplied(accountB);
  EXPECT_EQ(HostOwnership::Resolve(accountA, error), OwnershipResolution::ClearedOldAccount);
  EXPECT_EQ(clearCalls, 1);
}

TEST_F(HostOwnershipTest, DamagedBindingsBlockWithTheirDiagnostic) {
  struct Case { const char* name; const char* main; const char* backup; const char* error; };
  const Case cases[] = {
      {"version 2", R"({"version":2,"accountHash":"aa","boundAt":1})", nullptr,
       "account binding is corrupt: unsupported binding version 2"},
      {"torn", R"({"version":1,"accountHa)", nullptr, "account binding is corrupt: FormatError: unterminated string"},
      {"not an object", "[1,2]", nullptr, "account binding is corrupt: binding payload is not an object"},
      {"empty file", "", nullptr, "account binding is corrupt: binding payload is empty"},
      {"no hash", R"({"version":1,"accountHash":"","boundAt":1})", nullptr,
       "account binding is corrupt: binding has no account hash"},
      {"only backup", nullptr, R"({"version":1,"accountHash":"aa","boundAt":1})",
       "account binding is corrupt: main binding file is missing but backup exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bindingPath);
    std::filesystem::remove(HostAtomicFile::BackupPath(bindingPath));
    if (c.main) WriteFile(bindingPath, c.main);
    if (c.backup) WriteFile(HostAtomicFile::BackupPath(bindingPath), c.backup);
    EXPECT_EQ(ResolveInNewSession(accountA), OwnershipResolution::BindingCorrupt);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(HostOwnership::IsBindingCorrupt());
    EXPECT_TRUE(HostOwnership::IsLocalSaveBoundToOtherAccount(accountA));
    EXPECT_FALSE(HostOwnership::IsResolvedFor(accountA));
    // Nothing was repaired or overwritten, and no data was cleared.
    if (c.main) EXPECT_EQ(ReadFile(bindingPath), c.main);
    else EXPECT_FALSE(std::filesystem::exists(bindingPath));
  }
  EXPECT_EQ(clearCalls, 0);
}

TEST_F(HostOwnershipTest, AFailedWriteReportsPersistFailedAndResolvesNothing) {
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("no space left"); };
  EXPECT_EQ(ResolveInNewSession(accountA), OwnershipResolution::PersistFailed);
  // The session must not count as resolved in memory when the binding did not reach the disk, or
  // the next start would disagree with this one.
  EXPECT_FALSE(HostOwnership::IsResolvedFor(accountA));
  EXPECT_FALSE(std::filesystem::exists(bindingPath));
  EXPECT_TRUE(log.ContainsFragment(Kiln::LogLevel::Error, "[Velmora][SDK] account binding write failed: "));
}

TEST_F(HostOwnershipTest, ClearBindingDeletesBothFilesAndForgetsTheSession) {
  ASSERT_EQ(ResolveInNewSession(accountA), OwnershipResolution::BoundFirst);
  ASSERT_EQ(ResolveInNewSession(accountB), OwnershipResolution::ClearedOldAccount);  // leaves a backup
  ASSERT_TRUE(std::filesystem::exists(HostAtomicFile::BackupPath(bindingPath)));
  // Both files have to go: a backup without a main file is itself reported as a corrupt binding,
  // as the "only backup" case shows, and would block the next sign-in.
  EXPECT_TRUE(HostOwnership::ClearBinding(error)) << error;
  EXPECT_FALSE(std::filesystem::exists(bindingPath));
  EXPECT_FALSE(std::filesystem::exists(HostAtomicFile::BackupPath(bindingPath)));
  EXPECT_FALSE(HostOwnership::IsResolvedFor(accountB));
  EXPECT_FALSE(HostOwnership::HasBinding());
}

TEST_F(HostOwnershipTest, ClearActiveAccountDataWithoutASaveFileEmptiesTheContainers) {
  SaveController::Init(0.0f, false, 0.0f);
  // The level is changed in memory only, and the assertion below confirms that no save file
  // exists, so the clear has just the loaded containers to work on.
  SaveController::GetSaveObject<LevelSave>("level")->MaxReachedLevelIndex = 7;
  ASSERT_FALSE(std::filesystem::exists(SavePath()));
  EXPECT_TRUE(HostSaveStore::ClearActiveAccountData(error)) << error;
  // The object is fetched again instead of keeping the earlier pointer, because the clear may have
  // replaced it; 0 shows that the 7 is gone.
  EXPECT_EQ(SaveController::GetSaveObject<LevelSave>("level")->MaxReachedLevelIndex, 0);
}

}  // namespace
}  // namespace Velmora::Sdk
