// One player on two devices: the built velmora program runs headless on two data directories whose host SDK
// emulator shares one cloud folder. Device A plays and saves, device B boots and restores A's progress
// through the snapshot provider, B plays further, and A, restarted, receives B's progress. Between runs a
// device "plays" by changing its save through the game's own save objects, as a level would. A third device
// signed in to another account shares the folder and never sees the player's progress.
//
// With VELMORA_TEST_SCREENSHOTS set, B's menu before and after the restore is written there.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Base/RecordJson.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Game/LevelSave.h"
#include "Progression/Currency.h"
#include "Save/GlobalSave.h"
#include "Game/TutorialController.h"
#include "Save/SaveController.h"
#include "UI/Tutorials/TutorialBaseSave.h"
#include "Save/Serializer.h"

namespace Velmora {
namespace {

namespace fs = std::filesystem;

fs::path GameProgram() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "velmora";
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Progress {
  int32_t coins = -1;
  int32_t maxLevel = -1;
};

class TwoDevicesCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(GameProgram())) << "build the velmora target first: " << GameProgram();
    char pattern[] = "/tmp/velmora-two-devices-XXXXXX";
    root = ::mkdtemp(pattern);
    const char* shots = std::getenv("VELMORA_TEST_SCREENSHOTS");
    shotDir = shots != nullptr ? fs::path(shots) : root / "shots";
    fs::create_directories(shotDir);
    WriteProfile("player.json", "");
    WriteProfile("other.json", R"("accounts":[{"userId":"other-player","displayName":"Someone Else"}],)");
    Kiln::Log::SetConsoleEnabled(false);
    Kiln::StaticReset::ResetAll();
  }
  void TearDown() override {
    Kiln::StaticReset::ResetAll();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void WriteProfile(const std::string& name, const std::string& accounts) {
    std::ofstream(root / name) << "{" << accounts << R"("cloudFolder":")" << (root / "cloud").string()
                               << R"(","delaysMs":{"default":0,"cloudDebounce":20}})";
  }

  // One start of the game on a device, until it has shown the menu for a while; returns the log.
  std::string Run(const std::string& device, const std::string& profile, const std::string& screenshot = "") {
    fs::create_directories(root / device);
    std::string command = "'" + GameProgram().string() + "' --headless --frames 240 --data-dir '" +
                          (root / device).string() + "' --sdk-profile '" + (root / profile).string() + "'";
    if (!screenshot.empty()) command += " --screenshot '" + (shotDir / screenshot).string() + "'";
    std::string log;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return log;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) log += buffer.data();
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << device << " exited with " << status << "\n" << log;
    return log;
  }

  // What the device's save file holds.
  Progress OnDisk(const std::string& device) {
    Serializer::SetPersistentDataPath((root / device).string());
    GlobalSave save;
    std::string error;
    bool usedBackup = false;
    Progress progress;
    if (!Serializer::TryDeserialize(SaveController::SAVE_FILE_NAME, save, error, usedBackup)) return progress;
    save.Init(0);
    if (auto coins = save.FindContainer(SaveKeyHash("currency:0"))) {
      progress.coins = Sdk::RecordJson::Read<Currency::Save>(coins->json).amount;
    }
    if (auto level = save.FindContainer(SaveKeyHash("level"))) {
      progress.maxLevel = Sdk::RecordJson::Read<LevelSave>(level->json).MaxReachedLevelIndex;
    }
    return progress;
  }

  // The device plays: its coins and reached level change and the game saves.
  void Play(const std::string& device, int32_t coins, int32_t maxLevel) {
    Serializer::SetPersistentDataPath((root / device).string());
    SaveController::UnloadStatic();
    SaveController::Init(0, false, 0);
    SaveController::GetSaveObject<Currency::Save>("currency:0")->amount = coins;
    auto level = SaveController::GetSaveObject<LevelSave>("level");
    level->MaxReachedLevelIndex = maxLevel;
    level->DisplayLevelIndex = maxLevel;
    std::string error;
    ASSERT_TRUE(SaveController::TrySaveImmediate(error)) << error;
    SaveController::UnloadStatic();
  }

  // The device's save holds the first level's lesson as finished, so the game opens at the menu.
  void PastFirstLesson(const std::string& device) {
    fs::create_directories(root / device);
    Serializer::SetPersistentDataPath((root / device).string());
    SaveController::UnloadStatic();
    SaveController::Init(0, false, 0);
    SaveController::GetSaveObject<Brindle::TutorialBaseSave>(Brindle::ITutorial::SaveName(Brindle::TutorialID::FirstLevel))
        ->isFinished = true;
    std::string error;
    ASSERT_TRUE(SaveController::TrySaveImmediate(error)) << error;
    SaveController::UnloadStatic();
  }

  // The emulator's cloud copy of an account (one file per account, named by its id in hexadecimal).
  std::string CloudCopy(const std::string& userId) {
    std::string hex;
    for (unsigned char c : userId) {
      static const char digits[] = "0123456789abcdef";
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    return ReadText(root / "cloud" / ("cloud-" + hex + ".json"));
  }

  bool Applied(const std::string& device) {
    return ReadText(root / device / "host-sdk-emulator" / "telemetry.jsonl").find("host_cloud_merge_applied") !=
           std::string::npos;
  }

  fs::path root;
  fs::path shotDir;
};

TEST_F(TwoDevicesCloudTest, ProgressTravelsBothWaysAndNeverToAnotherAccount) {
  // The player has had the first level's lesson on both devices (the lesson itself saves and uploads).
  PastFirstLesson("A");
  PastFirstLesson("B");
  Run("A", "player.json");
  Run("B", "player.json", "two-devices-b-before-restore.png");

  // A plays and saves; its next start uploads the progress.
  Play("A", 940, 4);
  Run("A", "player.json");
  EXPECT_NE(CloudCopy("emulator-player").find("amount\\\\\\\":940}"), std::string::npos) << CloudCopy("emulator-player");

  // B restores it through the provider and shows it.
  const std::string bLog = Run("B", "player.json", "two-devices-b-after-restore.png");
  EXPECT_TRUE(Applied("B")) << bLog;
  Progress b = OnDisk("B");
  EXPECT_EQ(b.coins, 940);
  EXPECT_EQ(b.maxLevel, 4);

  // B plays further; A, restarted, receives it.
  Play("B", 1210, 6);
  Run("B", "player.json");
  Run("A", "player.json");
  EXPECT_TRUE(Applied("A"));
  Progress a = OnDisk("A");
  EXPECT_EQ(a.coins, 1210);
  EXPECT_EQ(a.maxLevel, 6);

  // Another account on a device sharing the folder starts fresh and leaves the player's cloud copy alone.
  const std::string playerCloud = CloudCopy("emulator-player");
  Run("C", "other.json");
  EXPECT_FALSE(Applied("C"));
  Progress c = OnDisk("C");
  EXPECT_NE(c.coins, 1210);
  EXPECT_NE(c.maxLevel, 6);
  EXPECT_EQ(CloudCopy("emulator-player"), playerCloud);
  // The coins record as the cloud copy holds it (escaped inside the snapshot): a bare "1210" could be part of a
  // time stamp or any other number of the copy.
  EXPECT_NE(playerCloud.find("amount\\\\\\\":1210}"), std::string::npos) << playerCloud;
  EXPECT_EQ(CloudCopy("other-player").find("amount\\\\\\\":1210}"), std::string::npos) << CloudCopy("other-player");
}

}  // namespace
}  // namespace Velmora
