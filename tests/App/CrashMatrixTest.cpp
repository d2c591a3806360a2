// Every durable file the game and its SDK stand-in keep, written through its own writer and read back through
// its own reader: a write that meets ENOSPC, EIO or a short write at any system call reports the failure and
// leaves the earlier content readable; a writer killed at random moments always leaves a complete earlier or
// newer record. (The save file, the snapshot apply and the crash-safe file itself have their own kill tests
// beside their code; a grant's exactly-once under failing saves is in the commerce tests.)

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "Engine/PlayerPrefs.h"
#include "Save/Serializer.h"
#include "Sdk/Commerce/StoreCatalogParser.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Emulator/EmulatorState.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/HostOwnership.h"
#include "Support/ForkStarted.h"
#include "Support/StepFaults.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

namespace fs = std::filesystem;
using Testing::ScopedStepFault;

// One durable file: write(seq) stores the number through the file's writer (true when it reports success);
// read() reads it back through the file's reader as a fresh start would (nothing when nothing is readable).
struct DurableFile {
  const char* name;
  std::function<bool(int seq)> write;
  std::function<std::optional<int>()> read;
};

// The account hash standing for number seq, and back.
std::string AccountOf(int seq) { return "account-" + std::to_string(seq); }
std::optional<int> SeqOfAccount(const std::string& hash) {
  if (hash.rfind("account-", 0) != 0) return std::nullopt;
  return std::stoi(hash.substr(8));
}

// A catalog the server could send, at revision seq.
Sdk::StoreCatalog CatalogAt(int seq) {
  Sdk::StoreCatalog catalog;
  std::string error;
  const std::string text = "{\"revision\":" + std::to_string(seq) +
                           ",\"iap\":[{\"productId\":\"coins.a\",\"priceUsd\":\"0.99\",\"rewards\":{\"coins\":500}}]}";
  EXPECT_TRUE(Sdk::StoreCatalogParser::TryParseText(text, true, catalog, error)) << error;
  catalog.Source = "remote";
  return catalog;
}

std::vector<DurableFile> Files(const std::string& dir) {
  const std::string statePath = dir + "/emulator/" + Sdk::EmulatorState::FileName;
  const std::string journalPath = dir + "/" + Sdk::HostJournal::DefaultFileName;
  const std::string bindingPath = dir + "/" + Sdk::HostOwnership::DefaultFileName;
  return {
      {"preferences",
       [](int seq) {
         Kiln::PlayerPrefs::SetInt("seq", seq);
         std::string error;
         return Kiln::PlayerPrefs::Save(error);
       },
       [] {
         Kiln::PlayerPrefs::ResetStatic();
         if (!Kiln::PlayerPrefs::HasKey("seq")) return std::optional<int>();
         return std::optional<int>(Kiln::PlayerPrefs::GetInt("seq"));
       }},
      {"emulator state",
       [statePath](int seq) {
         Sdk::EmulatorState state;
         state.deviceId = "device-" + std::to_string(seq);
         std::string error;
         return state.TrySave(statePath, error);
       },
       [statePath] {
         Sdk::EmulatorState state;
         std::string error;
         bool usedBackup = false;
         if (!Sdk::EmulatorState::TryLoad(statePath, state, error, usedBackup) || state.deviceId.empty()) {
           return std::optional<int>();
         }
         return std::optional<int>(std::stoi(state.deviceId.substr(7)));
       }},
      {"journal",
       [journalPath](int seq) {
         Sdk::HostJournal::SetPathForChecks(journalPath);
         auto entry = std::make_shared<Sdk::HostJournalEntry>();
         entry->id = "0123456789abcdef0123456789abcdef";
         entry->kind = "purchase";
         entry->accountHash = "0123456789abcdef01234567";
         entry->productId = "coins.small";
         entry->state = "started";
         entry->generation = seq;
         std::string error;
         return Sdk::HostJournal::TryUpsert(entry, error);
       },
       [journalPath] {
         Sdk::HostJournal::SetPathForChecks(journalPath);
         const Sdk::HostJournalEntryPtr entry = Sdk::HostJournal::Find("purchase", "0123456789abcdef0123456789abcdef");
         return entry ? std::optional<int>(entry->generation) : std::optional<int>();
       }},
      // Each write binds the save to another account (the earlier one's data cleared), as a sign-in of another
      // player does.
      {"account binding",
       [bindingPath](int seq) {
         Sdk::HostOwnership::SetBindingPathForChecks(bindingPath);
         Sdk::HostOwnership::AccountDataClearer = [](std::string&) { return true; };
         std::string error;
         const Sdk::OwnershipResolution resolution = Sdk::HostOwnership::Resolve(AccountOf(seq), error);
         return resolution == Sdk::OwnershipResolution::BoundFirst ||
                resolution == Sdk::OwnershipResolution::ClearedOldAccount ||
                resolution == Sdk::OwnershipResolution::AlreadyBound;
       },
       // The binding is never restored from its backup: the main file itself must hold a whole record.
       [bindingPath] {
         Sdk::HostOwnership::SetBindingPathForChecks(bindingPath);
         return Sdk::HostOwnership::HasBinding() ? SeqOfAccount(Sdk::HostOwnership::BoundAccountHash())
                                                 : std::optional<int>();
       }},
      {"store catalog cache",
       [](int seq) {
         Sdk::StoreCatalogService::Initialize(nullptr, 1);
         return Sdk::StoreCatalogService::WriteCache(CatalogAt(seq));
       },
       [] {
         Sdk::StoreCatalogService::UnloadStatic();
         Sdk::StoreCatalogService::Initialize(nullptr, 1);
         const Sdk::StoreCatalog& read = Sdk::StoreCatalogService::Current();
         return read.Source == "cache" ? std::optional<int>(read.Revision) : std::optional<int>();
       }},
  };
}

class CrashMatrixTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    Serializer::SetPersistentDataPath(DataDir());
  }
  void TearDown() override {
    Sdk::HostOwnership::AccountDataClearer = clearer;
    Sdk::HostOwnership::ResetForChecks();
    Sdk::StoreCatalogService::UnloadStatic();
    Serializer::SetPersistentDataPath("");
    TestApp::TearDown();
  }

 private:
  Sdk::HostOwnership::AccountDataClearHandler clearer = Sdk::HostOwnership::AccountDataClearer;
};

TEST_F(CrashMatrixTest, AFailedCallAtAnyStepIsReportedAndKeepsTheEarlierContent) {
  for (const DurableFile& file : Files(DataDir())) {
    SCOPED_TRACE(file.name);
    ASSERT_TRUE(file.write(1));
    ASSERT_TRUE(file.write(2));  // main and backup exist from here on
    int calls = 0;
    {
      ScopedStepFault counting;
      ASSERT_TRUE(file.write(3));
      calls = counting.Calls();
    }
    ASSERT_GE(calls, 6);
    int current = 3;
    for (int at = 0; at < calls; ++at) {
      for (ScopedStepFault::Kind kind : ScopedStepFault::Kinds) {
        bool reported;
        std::string fault;
        {
          ScopedStepFault failing(at, kind);
          reported = !file.write(current + 1);
          fault = failing.Description();
          if (!failing.Fired()) continue;
        }
        SCOPED_TRACE(fault);
        const std::optional<int> read = file.read();
        ASSERT_TRUE(read.has_value()) << "nothing readable after the failed write";
        // A reported failure keeps the earlier content; a fault the write survived committed the new one.
        EXPECT_EQ(*read, reported ? current : current + 1);
        if (!reported) ++current;
        ASSERT_TRUE(file.write(++current)) << "the next write after a failure must succeed";
        ASSERT_EQ(file.read(), current);
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(DataDir())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
}

TEST_F(CrashMatrixTest, AWriterKilledAtRandomMomentsLeavesACompleteRecord) {
  constexpr int KillsPerFile = 150;
  std::mt19937 random(20261224);
  for (const DurableFile& file : Files(DataDir())) {
    SCOPED_TRACE(file.name);
    ASSERT_TRUE(file.write(1));
    // Kill moments spread over a few write times of this machine.
    const auto timingStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(file.write(1));
    const auto writeMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timingStart).count() / 5;
    // The window follows the machine: a kill that let no write finish widens it, one after a finished write
    // narrows it a little, so a machine that slows down under other load still lets about two kills in three
    // land after a write finished (and the rest inside the first one).
    double windowMicros = static_cast<double>(std::clamp<int64_t>(4 * writeMicros + 2000, 8000, 2000000));
    int newest = 1;
    int progressed = 0;
    // At least KillsPerFile kills; more (up to four times as many) while too few let a write finish.
    for (int kill = 0; kill < KillsPerFile || (progressed <= KillsPerFile / 4 && kill < 4 * KillsPerFile); ++kill) {
      SCOPED_TRACE("kill " + std::to_string(kill));
      const int first = newest + 1;
      // The kill moment counts from the child's start, not from the fork: on a loaded machine (or under a
      // sanitizer, whose fork is slow) starting the child can take longer than the whole window.
      const pid_t child = Kiln::Testing::ForkStarted([&] {
        for (int seq = first;; ++seq) {
          if (!file.write(seq)) _exit(3);
        }
      });
      ASSERT_GE(child, 0) << "the writer did not start";
      ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, static_cast<int>(windowMicros))(random)));
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
      const std::optional<int> read = file.read();
      ASSERT_TRUE(read.has_value()) << "nothing readable after a kill";
      ASSERT_GE(*read, newest - 1) << "went back further than the backup";
      const bool finishedOne = *read > newest;
      progressed += finishedOne ? 1 : 0;
      windowMicros = std::clamp(finishedOne ? windowMicros * 0.98 : windowMicros * 1.05, 2000.0, 2000000.0);
      newest = std::max(newest, *read);
    }
    EXPECT_GT(progressed, KillsPerFile / 4) << "the kills rarely let a write finish";
  }
}

}  // namespace
}  // namespace Velmora
