#include "Sdk/Host/HostProgressSave.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Base/HostAtomicFile.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"
#include "Sdk/Commerce/CommerceFixture.h"

namespace Velmora::Sdk::Testing {
namespace {

int CloudCalls(const std::string& reason) {
  return FakeNative()->CountOf("saveCloudNow(" + reason + ")") + FakeNative()->CountOf("markCloudDirty(" + reason + ")");
}

int SaveRequestedTelemetry() { return FakeNative()->CountEvents("host_cloud_save_requested"); }

class HostProgressSaveTest : public CommerceTest {
 protected:
  void TearDown() override {
    HostAtomicFile::WriteFailureInjector = nullptr;
    CommerceTest::TearDown();
  }
};

TEST_F(HostProgressSaveTest, ACheckpointAsksTheCloudOnlyForASaveOnDiskWhileTheSessionIsReady) {
  const std::filesystem::path saveFile = Serializer::PathOf("save");
  std::filesystem::remove(saveFile);

  // Ready: the save is written and the cloud copy is saved now.
  EXPECT_TRUE(HostProgressSave::CommitCheckpoint("level_complete"));
  EXPECT_TRUE(std::filesystem::exists(saveFile));
  EXPECT_EQ(FakeNative()->CountOf("saveCloudNow(level_complete)"), 1);
  EXPECT_EQ(SaveRequestedTelemetry(), 1);

  // Not ready: the save is still written, but the cloud is not asked and no telemetry goes out.
  SdkHost::SetSessionForTests(1, false);
  std::filesystem::remove(saveFile);
  EXPECT_TRUE(HostProgressSave::CommitCheckpoint("level_failed"));
  EXPECT_TRUE(std::filesystem::exists(saveFile));
  EXPECT_EQ(CloudCalls("level_failed"), 0);
  EXPECT_EQ(SaveRequestedTelemetry(), 1);

  // A save that cannot be written: false, the error line, and no cloud save for progress that is not on disk.
  SdkHost::SetSessionForTests(1, true);
  HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  EXPECT_FALSE(HostProgressSave::CommitCheckpoint("level_reward"));
  HostAtomicFile::WriteFailureInjector = nullptr;
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "[Velmora][SDK] checkpoint save failed (level_reward): "));
  EXPECT_EQ(CloudCalls("level_reward"), 0);
  EXPECT_EQ(SaveRequestedTelemetry(), 1);

  // No save loaded: nothing is written and nothing is asked.
  SaveController::UnloadStatic();
  std::filesystem::remove(saveFile);
  EXPECT_FALSE(HostProgressSave::CommitCheckpoint("level_complete_no_reward"));
  EXPECT_FALSE(std::filesystem::exists(saveFile));
  EXPECT_EQ(CloudCalls("level_complete_no_reward"), 0);
  EXPECT_EQ(SaveRequestedTelemetry(), 1);
}

TEST_F(HostProgressSaveTest, ADeferredRequestMarksTheCloudCopyDirtyInsteadOfSavingIt) {
  HostProgressSave::RequestBusinessSave("local_save_committed", false);
  EXPECT_EQ(FakeNative()->CountOf("markCloudDirty(local_save_committed)"), 1);
  EXPECT_EQ(FakeNative()->CountOf("saveCloudNow"), 0);
  EXPECT_EQ(SaveRequestedTelemetry(), 1);

  SdkHost::SetSessionForTests(1, false);
  HostProgressSave::RequestBusinessSave("purchase_result", true);
  EXPECT_EQ(CloudCalls("purchase_result"), 0);
  EXPECT_EQ(SaveRequestedTelemetry(), 1);
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
