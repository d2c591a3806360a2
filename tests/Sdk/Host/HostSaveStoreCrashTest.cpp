// Kills a process while it applies a cloud snapshot — at every step of the transaction, inside the file write
// and at random moments — and checks that the save on disk afterwards is wholly the old one or wholly the
// snapshot, and that no processed key committed before the apply is lost. Fails each system call of the apply's
// write in turn the way a full or broken disk does, and checks the same of the disk and of what the game holds.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "Base/HostAtomicFile.h"
#include "Base/KeyBlob.h"
#include "Base/RecordJson.h"
#include "Engine/Log.h"
#include "Game/LevelSave.h"
#include "Progression/Currency.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyDatabase.h"
#include "Save/SaveController.h"
#include "Save/SaveFixture.h"
#include "Save/Serializer.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Support/StepFaults.h"

namespace Velmora::Sdk {
namespace {

using ContainerSet = std::set<std::pair<int32_t, std::string>>;

const int32_t CoinsHash = SaveKeyHash("currency:0");
const int32_t StateHash = SaveKeyHash(HostSdkSave::SaveKey);

std::string StateJson(const std::vector<std::string>& purchases) {
  HostSdkSave state;
  for (const std::string& key : purchases) state.TryAddProcessedPurchase(key);
  state.walletUpdatedAt = 1700000000000 + static_cast<int64_t>(purchases.size());
  state.lastCommitAt = state.walletUpdatedAt;
  return RecordJson::Write(state);
}

// A level record in the form the live record writes it (the apply reloads the level and so rewrites it).
std::string LevelJson(int32_t maxReached) {
  LevelSave level;
  level.MaxReachedLevelIndex = maxReached;
  return RecordJson::Write(level);
}

// The old save holds two committed keys; the snapshot (a later state of the same player) holds a third, more
// coins, a level record and drops the old device's own record.
const std::vector<SnapshotContainerDto>& OldContainers() {
  static const std::vector<SnapshotContainerDto> containers{
      {CoinsHash, "{\"amount\":100}"}, {StateHash, StateJson({"tx-a", "tx-b"})}, {SaveKeyHash("old-only"), "{\"v\":1}"}};
  return containers;
}
const std::vector<SnapshotContainerDto>& NewContainers() {
  static const std::vector<SnapshotContainerDto> containers{{CoinsHash, "{\"amount\":900}"},
                                                            {StateHash, StateJson({"tx-a", "tx-b", "tx-c"})},
                                                            {SaveKeyHash("level"), LevelJson(7)}};
  return containers;
}

ContainerSet AsSet(const std::vector<SnapshotContainerDto>& containers) {
  ContainerSet out;
  for (const SnapshotContainerDto& c : containers) out.emplace(c.hash, c.json);
  return out;
}

// Where the child kills itself; Random lets the parent's timer do it.
enum class KillPoint {
  BeforeApply,
  AfterCapture,
  AfterCaptureTimeline,
  AfterReplace,
  AfterSetTimeline,
  AfterRefresh,
  TempFileWritten,
  BeforeReplacingTheFile,
  FileReplaced,
  AfterCommitHook,
  AfterPersist,
  AfterApply,
  Random,
};
struct PointCase {
  KillPoint point;
  const char* name;
  bool expectNew;
};
const PointCase kPoints[] = {
    {KillPoint::BeforeApply, "before apply", false},
    {KillPoint::AfterCapture, "after capture", false},
    {KillPoint::AfterCaptureTimeline, "after timeline capture", false},
    {KillPoint::AfterReplace, "after replace", false},
    {KillPoint::AfterSetTimeline, "after set timeline", false},
    {KillPoint::AfterRefresh, "after refresh", false},
    {KillPoint::TempFileWritten, "temporary file written", false},
    {KillPoint::BeforeReplacingTheFile, "before the file is replaced", false},
    {KillPoint::FileReplaced, "file replaced", true},
    {KillPoint::AfterCommitHook, "after the write", true},
    {KillPoint::AfterPersist, "after persist", true},
    {KillPoint::AfterApply, "after apply", true},
};

[[noreturn]] void Die() {
  raise(SIGKILL);
  _exit(99);  // not reached
}

// The game's target with a kill after the chosen step.
class KillingTarget final : public IHostSaveTarget {
 public:
  explicit KillingTarget(KillPoint point) : point(point) {}
  std::vector<SnapshotContainerDto> CaptureContainers() override {
    auto result = inner.CaptureContainers();
    At(KillPoint::AfterCapture);
    return result;
  }
  std::pair<float, int64_t> CaptureTimeline() override {
    auto result = inner.CaptureTimeline();
    At(KillPoint::AfterCaptureTimeline);
    return result;
  }
  void ReplaceContainers(const std::vector<SnapshotContainerDto>& containers) override {
    inner.ReplaceContainers(containers);
    At(KillPoint::AfterReplace);
  }
  void SetTimeline(float gameTime, int64_t ticks) override {
    inner.SetTimeline(gameTime, ticks);
    At(KillPoint::AfterSetTimeline);
  }
  bool TryPersist(std::string& error) override {
    bool ok = inner.TryPersist(error);
    At(KillPoint::AfterPersist);
    return ok;
  }
  void RefreshRuntime() override {
    inner.RefreshRuntime();
    At(KillPoint::AfterRefresh);
  }
  void At(KillPoint here) const {
    if (here == point) Die();
  }

 private:
  KillPoint point;
  HostSaveStore::SaveControllerTarget inner;
};

// Loads the save on disk with a live wallet and host state, as the game has them when a snapshot arrives.
bool LoadLiveSave() {
  HostSaveStore::ResetSession();
  SaveController::UnloadStatic();
  SaveController::Init(0, false, 0);
  auto database = std::make_shared<CurrencyDatabase>();
  auto coins = std::make_shared<Currency>();
  coins->currencyType = CurrencyType::Coins;
  database->currencies.push_back(coins);
  CurrencyController::Init(*database);
  return HostSaveStore::State() != nullptr;
}

// In the child: load the old save with a live wallet and host state, apply the snapshot, exit 0.
[[noreturn]] void ApplyInChild(KillPoint point, const std::string& snapshot) {
  Kiln::Log::SetConsoleEnabled(false);
  if (!LoadLiveSave()) _exit(3);
  auto hook = [point](KillPoint here) {
    return [point, here](const std::string&) {
      if (point == here) Die();
      return std::string();
    };
  };
  HostAtomicFile::WriteFailureInjector = hook(KillPoint::TempFileWritten);
  HostAtomicFile::ReplaceFailureInjector = hook(KillPoint::BeforeReplacingTheFile);
  HostAtomicFile::CommitFailureInjector = hook(KillPoint::FileReplaced);
  HostAtomicFile::AfterCommitHook = [point](const std::string&) {
    if (point == KillPoint::AfterCommitHook) Die();
  };
  KillingTarget target(point);
  target.At(KillPoint::BeforeApply);
  try {
    HostSaveStore::ApplySnapshot(snapshot, &target);
  } catch (...) {
    _exit(4);
  }
  target.At(KillPoint::AfterApply);
  _exit(0);
}

class HostSaveStoreCrashTest : public Testing::SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    HostOwnership::SetBindingPathForChecks((std::filesystem::path(dir) / HostOwnership::DefaultFileName).string());
    // The old save as the game wrote it.
    SaveController::Init(0, true, 0);
    for (const SnapshotContainerDto& c : OldContainers()) SaveController::Current()->AddContainer(c.hash, c.json);
    std::string error;
    EXPECT_TRUE(SaveController::TrySaveImmediate(error)) << error;
    oldSave = ReadFile(SavePath());
    SaveController::UnloadStatic();
    snapshot = HostSaveDocument::FromContainers(NewContainers(), 60.0f, 638700000000000000).ToJson();
  }

  // Puts the old save back as the only file of the data directory.
  void RestoreOldSave() {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
    WriteFile(SavePath(), oldSave);
  }

  // Runs one child to its end (or kill) and returns its wait status.
  int RunChild(KillPoint point, int killAfterUs) {
    pid_t child = fork();
    if (child == 0) ApplyInChild(point, snapshot);
    if (killAfterUs >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  // The containers on disk, read the way the game reads them at start.
  ContainerSet OnDisk() {
    GlobalSave value;
    std::string error;
    bool usedBackup = false;
    EXPECT_TRUE(Serializer::TryDeserialize("save", value, error, usedBackup)) << error;
    ContainerSet out;
    for (const ContainerPtr& c : value.SavedContainers()) out.emplace(c->hash, c->json);
    return out;
  }

  static KeySet PurchaseKeys(const ContainerSet& containers) {
    for (const auto& [hash, json] : containers) {
      if (hash == StateHash) return KeyBlob::Decode(RecordJson::Read<HostSdkSave>(json).processedPurchasesBlob);
    }
    return {};
  }

  std::string oldSave;
  std::string snapshot;
};

TEST_F(HostSaveStoreCrashTest, KilledAtAnyStepTheSaveIsWhollyOldOrWhollyNew) {
  Kiln::Log::SetConsoleEnabled(false);
  const ContainerSet oldSet = AsSet(OldContainers());
  const ContainerSet newSet = AsSet(NewContainers());

  // Every step, several times over.
  int kills = 0;
  for (int round = 0; round < 8; ++round) {
    for (const PointCase& c : kPoints) {
      SCOPED_TRACE(c.name);
      RestoreOldSave();
      const int status = RunChild(c.point, -1);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      ++kills;
      ASSERT_EQ(OnDisk(), c.expectNew ? newSet : oldSet);
    }
  }

  // Random moments spread over one measured run of a child on this machine (fork to exit), so kills also land
  // inside the write's own steps (sync, read-back, backup rename) on a fast disk and on a slow one.
  const auto timingStart = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    RestoreOldSave();
    ASSERT_EQ(WEXITSTATUS(RunChild(KillPoint::Random, -1)), 0);
  }
  const auto applyUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timingStart).count() / 3;
  std::mt19937 rng(20261224);
  // The window the kill moments are drawn from follows the machine: a child that finished before its kill
  // narrows it, a killed one widens it again, so a machine that speeds up or slows down under other load
  // still gets most children killed somewhere inside their run.
  double windowUs = static_cast<double>(std::clamp<int64_t>(applyUs, 1000, 1000000));
  int randomKills = 0;
  int sawOld = 0;
  int sawNew = 0;
  // Up to 400 runs while the time lasts, and on a slow or loaded machine as many more as the 50 kills checked
  // below need; the hard stop only guards a stuck run.
  const auto start = std::chrono::steady_clock::now();
  auto goOn = [&](int runs) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (runs >= 1000 || elapsed > std::chrono::seconds(240)) return false;
    if (randomKills < 50) return true;
    return runs < 400 && elapsed < std::chrono::seconds(15);
  };
  for (int i = 0; goOn(i); ++i) {
    RestoreOldSave();
    const int delay = std::uniform_int_distribution<int>(0, static_cast<int>(windowUs))(rng);
    const int status = RunChild(KillPoint::Random, delay);
    ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "status " << status;
    randomKills += WIFSIGNALED(status) ? 1 : 0;
    windowUs = std::clamp(WIFSIGNALED(status) ? windowUs * 1.05 : windowUs * 0.85, 200.0, 1000000.0);
    const ContainerSet found = OnDisk();
    ASSERT_TRUE(found == oldSet || found == newSet) << "kill " << i << " left a mix";
    (found == newSet ? sawNew : sawOld)++;
    const KeySet keys = PurchaseKeys(found);
    ASSERT_TRUE(keys.count("tx-a") == 1 && keys.count("tx-b") == 1) << "a committed key was lost";
  }
  RecordProperty("stepKills", kills);
  RecordProperty("randomKills", randomKills);
  EXPECT_GE(randomKills, 50) << "most children finished before their kill; the random part proved little";
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

TEST_F(HostSaveStoreCrashTest, AFailedCallAtAnyStepLeavesTheOldSaveOrTheWholeSnapshot) {
  Kiln::Log::SetConsoleEnabled(false);
  const ContainerSet oldSet = AsSet(OldContainers());
  const ContainerSet newSet = AsSet(NewContainers());
  const auto coins = [] { return CurrencyController::Get(CurrencyType::Coins); };
  int calls = 0;
  {
    RestoreOldSave();
    ASSERT_TRUE(LoadLiveSave());
    Testing::ScopedStepFault counting;
    HostSaveStore::ApplySnapshot(snapshot);
    calls = counting.Calls();
  }
  ASSERT_GE(calls, 6);
  int reported = 0;
  for (int at = 0; at < calls; ++at) {
    for (Testing::ScopedStepFault::Kind kind : Testing::ScopedStepFault::Kinds) {
      RestoreOldSave();
      ASSERT_TRUE(LoadLiveSave());
      std::string failure;
      std::string fault;
      {
        Testing::ScopedStepFault failing(at, kind);
        try {
          HostSaveStore::ApplySnapshot(snapshot);
        } catch (const std::exception& e) {
          failure = e.what();
        }
        fault = failing.Description();
        if (!failing.Fired()) continue;
      }
      SCOPED_TRACE(fault);
      if (!failure.empty()) {
        ++reported;
        EXPECT_EQ(failure.rfind("snapshot persist failed: ", 0), 0u) << failure;
        EXPECT_EQ(coins(), 100) << "the game kept coins the disk does not hold";
        EXPECT_FALSE(HostSaveStore::SnapshotAppliedThisSession());
        EXPECT_TRUE(HostSaveStore::IsPurchaseProcessed("tx-a") && !HostSaveStore::IsPurchaseProcessed("tx-c"));
        ASSERT_EQ(OnDisk(), oldSet);
        // The same snapshot applies once the disk works again.
        HostSaveStore::ApplySnapshot(snapshot);
      }
      EXPECT_EQ(coins(), 900);
      EXPECT_TRUE(HostSaveStore::IsPurchaseProcessed("tx-c"));
      ASSERT_EQ(OnDisk(), newSet);
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
      }
    }
  }
  EXPECT_GT(reported, calls) << "most failed calls should have been reported";
}

}  // namespace
}  // namespace Velmora::Sdk
