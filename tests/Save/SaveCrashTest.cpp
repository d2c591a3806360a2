// Kills a process that keeps saving at random moments and checks that what is on disk always loads as one
// complete earlier save.

#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "Save/SaveFixture.h"
#include "Support/ForkStarted.h"

namespace Velmora {
namespace {

std::string SeqJson(int32_t seq) { return "{\"seq\":" + std::to_string(seq) + "}"; }

// In the child: load what is there and keep appending one container per save, forever.
[[noreturn]] void SaveForever() {
  SaveController::UnloadStatic();
  SaveController::Init(0, false, 0);
  std::shared_ptr<GlobalSave> store = SaveController::Current();
  auto seq = static_cast<int32_t>(store->GetContainers().size());
  std::string error;
  while (true) {
    store->AddContainer(seq, SeqJson(seq));
    if (!SaveController::TrySaveImmediate(error)) _exit(3);
    ++seq;
  }
}

class SaveCrashTest : public Testing::SaveFixture {};

TEST_F(SaveCrashTest, KilledWhileSavingAlwaysLeavesOneCompleteEarlierSave) {
  Kiln::Log::SetConsoleEnabled(false);
  // Kill moments are spread over a few save times of this machine, so that kills land inside saves on a fast
  // disk and on a slow one alike.
  int maxDelayUs = 6000;
  {
    const auto timingStart = std::chrono::steady_clock::now();
    std::string error;
    SaveController::Init(0, true, 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(SaveController::TrySaveImmediate(error)) << error;
    const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - timingStart).count() / 5;
    maxDelayUs = static_cast<int>(std::clamp<int64_t>(4 * saveUs + 2000, 6000, 2000000));
    ASSERT_TRUE(SaveController::TryDeleteSaveFile(error)) << error;
    SaveController::UnloadStatic();
  }
  std::mt19937 rng(20260101);
  // The window follows the machine: a kill after which nothing more was saved widens it, one after a save
  // narrows it a little, so a machine that slows down under other load still lets children save.
  double windowUs = maxDelayUs;
  auto adapt = [&](bool saved) { windowUs = std::clamp(saved ? windowUs * 0.98 : windowUs * 1.05, 2000.0, 2000000.0); };
  size_t previous = 0;
  int fromBackup = 0;
  // Up to 300 kills while the time lasts, but never fewer than the 100 the check below needs: a loaded machine
  // slows every round, and running out of time is no reason to prove less. The hard stop only guards a stuck run.
  const auto start = std::chrono::steady_clock::now();
  auto goOn = [&](int done) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (done >= 300 || elapsed > std::chrono::seconds(240)) return false;
    return done < 100 || elapsed < std::chrono::seconds(25);
  };
  int kills = 0;
  for (; goOn(kills); ++kills) {
    const pid_t child = Kiln::Testing::ForkStarted([] { SaveForever(); });
    ASSERT_GE(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, static_cast<int>(windowUs))(rng)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself with status " << status;

    GlobalSave value;
    std::string error;
    bool usedBackup = false;
    bool exists = std::filesystem::exists(SavePath()) || std::filesystem::exists(BackupPath());
    if (!exists) {
      ASSERT_EQ(previous, 0u) << "save vanished after kill " << kills;
      adapt(false);
      continue;
    }
    ASSERT_TRUE(Serializer::TryDeserialize("save", value, error, usedBackup)) << "kill " << kills << ": " << error;
    fromBackup += usedBackup;
    std::vector<ContainerPtr> containers = value.SavedContainers();
    ASSERT_GE(containers.size(), previous) << "kill " << kills << " lost saves";
    for (size_t i = 0; i < containers.size(); ++i) {
      ASSERT_EQ(containers[i]->hash, static_cast<int32_t>(i)) << "kill " << kills;
      ASSERT_EQ(containers[i]->json, SeqJson(static_cast<int32_t>(i))) << "kill " << kills;
    }
    adapt(containers.size() > previous);
    previous = containers.size();
  }
  RecordProperty("kills", kills);
  RecordProperty("loadedFromBackup", fromBackup);
  RecordProperty("containers", static_cast<int>(previous));
  EXPECT_GE(kills, 100);
  EXPECT_GT(previous, 20u) << "the children barely saved; the test proved little";
}

}  // namespace
}  // namespace Velmora
