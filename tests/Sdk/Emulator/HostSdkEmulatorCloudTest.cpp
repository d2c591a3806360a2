#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"
#include "Base/HostAtomicFile.h"

namespace Velmora::Sdk::Testing {
namespace {

// Two data directories sharing one cloud folder: two devices of one player.
class TwoDevices : public ::testing::Test {
 protected:
  // The account is the same for each device, so all of them use one player's cloud record; the
  // name picks the data directory, and the same name twice means a restart.
  std::unique_ptr<HostSdkEmulator> Device(const char* name) {
    const std::string profile = R"({"accounts":[{"userId":"player","displayName":"P"}],"cloudFolder":")" +
                                folder.Sub("cloud") + R"(","delaysMs":{"cloudDebounce":20}})";
    return std::make_unique<HostSdkEmulator>(ProfileFrom(profile), folder.Sub(name));
  }
  TempFolder folder;
};

// A damaged main cloud file once hid an intact backup (numbering restarted at 1, so other devices ignored the
// next uploads), and a revision at the integer limit overflowed when the next upload added one.
TEST(EmulatorCloud, DamagedFilesFallBackOrAreRejected) {
  TempFolder folder;
  EmulatorCloud cloud(folder.Sub("cloud"));
  EmulatorCloudRecord record;
  std::string error;
  // Two stores are needed: the second one leaves revision 1 in the backup file, which is what the
  // fallback below has to find.
  ASSERT_TRUE(cloud.TryStore("p", "{\"progress\":1}", "dev", "first", 1, record, error)) << error;
  ASSERT_TRUE(cloud.TryStore("p", "{\"progress\":2}", "dev", "second", 2, record, error)) << error;
  // The stream is a temporary, so the cut-off text is flushed and the file closed at the end of
  // this statement, before the load.
  std::ofstream(cloud.PathFor("p"), std::ios::trunc) << "{\"revision\":";
  ASSERT_TRUE(cloud.TryLoad("p", record, error)) << error;
  EXPECT_EQ(record.revision, 1);
  EXPECT_EQ(record.snapshot, "{\"progress\":1}");
  // The next number is the readable backup's plus one, 1 + 1 = 2, so the number of the lost upload
  // is used again.
  ASSERT_TRUE(cloud.TryStore("p", "{\"progress\":3}", "dev", "third", 3, record, error)) << error;
  EXPECT_EQ(record.revision, 2) << "numbering goes on from the backup";

  // The largest signed 64-bit number leaves no room for a next one, and the other value is
  // negative. Both are valid JSON, so it is the revision check that rejects them and not the
  // parser.
  for (const char* revision : {"9223372036854775807", "-4"}) {
    SCOPED_TRACE(revision);
    // With a backup in place the load would succeed from it, as it did above, and the bad revision
    // would go unnoticed.
    std::filesystem::remove(HostAtomicFile::BackupPath(cloud.PathFor("p")));
    std::ofstream(cloud.PathFor("p"), std::ios::trunc) << "{\"revision\":" << revision << ",\"snapshot\":\"{}\"}";
    EXPECT_FALSE(cloud.TryLoad("p", record, error));
    EXPECT_EQ(error, "cloud file has an invalid revision");
    // A store over a rejected file is not refused; with nothing to count on from, numbering begins
    // at 1.
    ASSERT_TRUE(cloud.TryStore("p", "{}", "dev", "after", 4, record, error)) << error;
    EXPECT_EQ(record.revision, 1);
  }
}

TEST_F(TwoDevices, ProgressSavedOnOneDeviceIsRestoredOnTheOther) {
  // The provider outlives the emulator in the block below, as a game's own save outlives one run.
  auto providerA = std::make_shared<MemorySnapshotProvider>(5);
  {
    auto a = Device("a");
    auto listener = std::make_shared<RecordingListener>();
    Boot(*a, listener, providerA);  // the initial sync uploads A's progress the cloud lacks
    EXPECT_EQ(a->getCachedRemoteSnapshot().value_or(""), providerA->Local());
  }
  auto providerB = std::make_shared<MemorySnapshotProvider>(0);
  auto b = Device("b");
  EXPECT_EQ(b->getCachedRemoteSnapshot().value_or(""), "{}") << "nothing fetched before bootstrap";
  auto listenerB = std::make_shared<RecordingListener>();
  Boot(*b, listenerB, providerB);
  EXPECT_EQ(providerB->Local(), "{\"progress\":5}");
  // The whole list is compared, so the restore must ask about local progress and build the local
  // snapshot before it applies the remote one, once.
  const std::vector<std::string> calls = providerB->Calls();
  const std::vector<std::string> expected = {"migrate", "has", "build", "tryApply"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(TextMember(listenerB->Named("CloudSyncStateChanged")[0].payload, "state"), "IDLE");

  // B plays on and saves; A, started again, receives B's progress.
  providerB->SetProgress(8);
  b->saveCloudNow("level_complete");
  ASSERT_TRUE(listenerB->WaitFor("CloudSyncStateChanged", 3));  // IDLE, SYNCING, IDLE
  // The upload has to be complete before A boots, or A could still find progress 5 in the cloud
  // folder.
  ASSERT_TRUE(b->WaitIdle());
  auto a = Device("a");
  Boot(*a, std::make_shared<RecordingListener>(), providerA);
  EXPECT_EQ(providerA->Local(), "{\"progress\":8}");
}

TEST_F(TwoDevices, NewerLocalProgressIsUploadedNotOverwritten) {
  auto provider = std::make_shared<MemorySnapshotProvider>(5);
  {
    auto a = Device("a");
    Boot(*a, std::make_shared<RecordingListener>(), provider);
  }
  // The game progressed and quit before any cloud save: the cloud copy is older than the device.
  provider->SetProgress(9);
  {
    // The cloud holds 5 and the provider 9 at this boot, so the sync has to choose between them.
    auto a = Device("a");
    Boot(*a, std::make_shared<RecordingListener>(), provider);
  }
  EXPECT_EQ(provider->Local(), "{\"progress\":9}");
  // A's provider alone would not show that an upload took place; a device without progress can get
  // 9 from the cloud and nowhere else.
  auto fresh = std::make_shared<MemorySnapshotProvider>(0);
  auto b = Device("b");
  Boot(*b, std::make_shared<RecordingListener>(), fresh);
  EXPECT_EQ(fresh->Local(), "{\"progress\":9}");
}

// The game clears a device's save when another account signs in there or its own account signs out, so the
// device no longer holds the progress it last synced for that account: when the account comes back, its cloud
// copy must be restored, not overwritten by the fresh save the game started (that lost the account's progress).
TEST(EmulatorCloud, AnAccountBackOnADeviceThatDroppedItsProgressGetsItsCloudCopy) {
  TempFolder folder;
  auto device = [&](const char* account) {
    const std::string profile = R"({"accounts":[{"userId":"one","displayName":"One"},)"
                                R"({"userId":"two","displayName":"Two"}],"activeAccount":")" +
                                std::string(account) + R"(","cloudFolder":")" + folder.Sub("cloud") + R"("})";
    return std::make_unique<HostSdkEmulator>(ProfileFrom(profile), folder.Sub("device"));
  };
  EmulatorCloud cloud(folder.Sub("cloud"));
  auto cloudProgress = [&](const char* account) {
    EmulatorCloudRecord record;
    std::string error;
    return cloud.TryLoad(account, record, error) ? record.snapshot : "none: " + error;
  };
  {
    auto one = device("one");
    Boot(*one, std::make_shared<RecordingListener>(), std::make_shared<MemorySnapshotProvider>(5));
  }
  ASSERT_EQ(cloudProgress("one"), "{\"progress\":5}");

  // Another account plays on the device; then the first comes back to a fresh save.
  {
    auto two = device("two");
    Boot(*two, std::make_shared<RecordingListener>(), std::make_shared<MemorySnapshotProvider>(2));
  }
  auto freshOne = std::make_shared<MemorySnapshotProvider>(1);
  {
    auto one = device("one");
    Boot(*one, std::make_shared<RecordingListener>(), freshOne);
  }
  EXPECT_EQ(freshOne->Local(), "{\"progress\":5}");
  EXPECT_EQ(cloudProgress("one"), "{\"progress\":5}");
  EXPECT_EQ(cloudProgress("two"), "{\"progress\":2}");

  // The account signs out (the game deletes its save) and signs in again on the same device.
  {
    auto one = device("one");
    auto provider = std::make_shared<MemorySnapshotProvider>(5);
    Boot(*one, std::make_shared<RecordingListener>(), provider);
    provider->SetProgress(7);
    one->saveCloudNow("level_complete");
    ASSERT_TRUE(one->WaitIdle());
    ASSERT_TRUE(one->signOut());
    ASSERT_TRUE(one->WaitIdle());
  }
  auto afterSignOut = std::make_shared<MemorySnapshotProvider>(1);
  {
    auto one = device("one");
    Boot(*one, std::make_shared<RecordingListener>(), afterSignOut);
  }
  EXPECT_EQ(afterSignOut->Local(), "{\"progress\":7}");
  EXPECT_EQ(cloudProgress("one"), "{\"progress\":7}");
}

TEST_F(TwoDevices, ARemoteWithoutProgressOrAChangingLocalIsNotApplied) {
  auto empty = std::make_shared<MemorySnapshotProvider>(0);
  {
    auto a = Device("a");
    Boot(*a, std::make_shared<RecordingListener>(), empty);
    empty->SetProgress(0);
    a->saveCloudNow("manual");  // uploads a snapshot without progress
    ASSERT_TRUE(a->WaitIdle());
  }
  auto b = Device("b");
  auto local = std::make_shared<MemorySnapshotProvider>(0);
  auto listener = std::make_shared<RecordingListener>();
  Boot(*b, listener, local);
  // Both ways of applying are counted, so a remote without progress must not get in by either.
  const std::vector<std::string> calls = local->Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "apply") + std::count(calls.begin(), calls.end(), "tryApply"), 0);
}

TEST_F(TwoDevices, DirtyMarksAreDebouncedIntoOneUpload) {
  auto provider = std::make_shared<MemorySnapshotProvider>(1);
  auto a = Device("a");
  auto listener = std::make_shared<RecordingListener>();
  Boot(*a, listener, provider);
  // Drops the boot's sync events, so the wait for three events below counts those of the burst.
  listener->Clear();
  const size_t buildsBefore = provider->Calls().size();
  provider->SetProgress(2);
  a->markCloudDirty("a");
  a->markCloudDirty("b");
  a->markCloudDirty("c");
  ASSERT_TRUE(listener->WaitFor("CloudSyncStateChanged", 3));
  ASSERT_TRUE(a->WaitIdle());
  std::vector<std::string> states;
  for (const RecordedEvent& e : listener->Named("CloudSyncStateChanged")) states.push_back(TextMember(e.payload, "state"));
  const std::vector<std::string> expected = {"DIRTY", "SYNCING", "IDLE"};
  EXPECT_EQ(states, expected);
  EXPECT_EQ(provider->Calls().size() - buildsBefore, 1u) << "one build for the burst";
  EXPECT_EQ(a->getCachedRemoteSnapshot().value_or(""), "{\"progress\":2}");
}

// Going to the background or a save asked for at once uploads pending progress without waiting for the
// debounce, and so does a mark made in the background (a quit saves after pausing, stopping and destroying
// the app, which may not live to the debounce's end). The superseded debounced upload leaves the queue: a
// quit waits for the worker to be idle, and it used to wait out its whole allowance for it.
TEST_F(TwoDevices, UploadsAtOnceSupersedeTheDebouncedOneAndLeaveTheWorkerIdle) {
  struct Case {
    const char* name;
    std::function<void(HostSdkEmulator&)> act;
  };
  const Case cases[] = {
      {"going to the background",
       [](HostSdkEmulator& e) {
         e.markCloudDirty("level_complete");
         e.markCloudDirty("level_complete");
         e.onHostPause();
         EXPECT_EQ(e.LifecycleState(), "paused");
       }},
      {"save now",
       [](HostSdkEmulator& e) {
         e.markCloudDirty("level_complete");
         e.saveCloudNow("level_complete");
       }},
      {"a mark after quitting",
       [](HostSdkEmulator& e) {
         e.onHostPause();
         e.onHostStop();
         e.onHostDestroy();
         e.markCloudDirty("local_save_committed");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto provider = std::make_shared<MemorySnapshotProvider>(1);
    HostSdkEmulator a(ProfileFrom(R"({"cloudFolder":")" + folder.Sub("cloud") + R"(","delaysMs":{"cloudDebounce":60000}})"),
                      folder.Sub("a"));
    auto listener = std::make_shared<RecordingListener>();
    Boot(a, listener, provider);
    provider->SetProgress(4);
    c.act(a);
    ASSERT_TRUE(listener->WaitFor("CloudSyncStateChanged", 4));  // IDLE (boot), DIRTY, SYNCING, IDLE
    EXPECT_EQ(a.getCachedRemoteSnapshot().value_or(""), "{\"progress\":4}");
    EXPECT_TRUE(a.WaitIdle(2000)) << "a task is still queued";
  }
}

TEST_F(TwoDevices, FailedUploadsReportAnErrorState) {
  struct Case {
    const char* name;
    std::function<void(HostSdkEmulator&, MemorySnapshotProvider&)> arrange;
    const char* errorCode;
  };
  // The first case refuses one save on the cloud's side. The second makes the game's snapshot an
  // array, which is valid JSON but not an object.
  const Case cases[] = {
      {"refused", [](HostSdkEmulator& e, MemorySnapshotProvider&) { e.Refuse(EmulatorRefusal::CloudSave, 1); },
       "CLOUD_SAVE_FAILED"},
      {"snapshot not an object",
       [](HostSdkEmulator&, MemorySnapshotProvider& p) { p.applySnapshot("[1]"); }, "SNAPSHOT_INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto provider = std::make_shared<MemorySnapshotProvider>(1);
    auto a = Device("a");
    auto listener = std::make_shared<RecordingListener>();
    Boot(*a, listener, provider);
    listener->Clear();
    c.arrange(*a, *provider);
    a->saveCloudNow("x");
    ASSERT_TRUE(a->WaitIdle());
    auto states = listener->Named("CloudSyncStateChanged");
    ASSERT_FALSE(states.empty());
    // The last state decides, whatever states the upload reported on its way there.
    EXPECT_EQ(TextMember(states.back().payload, "state"), "ERROR");
    EXPECT_EQ(TextMember(states.back().payload, "errorCode"), c.errorCode);
  }
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
