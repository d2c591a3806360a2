// The emulator's cloud flow: restore at boot, uploads, dirty marks, local checkpoints.

#include "Sdk/Emulator/HostSdkEmulator.h"

#include <filesystem>
#include <span>
#include <utility>

#include "Base/HostAtomicFile.h"
#include "Base/MiniJson.h"
#include "Engine/Clock.h"
#include "Engine/Errors.h"
#include "Sdk/Emulator/EmulatorFlows.h"

namespace Velmora::Sdk {

// ---------------------------------------------------------------------------------------------------------
// Cloud

// The first sync of a session. The cloud wins when another device uploaded since this device last synced
// (its revision is newer than the one recorded here) and the remote snapshot holds real progress; otherwise
// this device's progress is the newest and is uploaded when it differs from the cloud copy. Returns "" when
// the sync settled, else an error code for CloudSyncStateChanged.
std::string HostSdkEmulator::RestoreCloud() {
  std::string userId;
  std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> snapshots;
  int64_t seenRevision = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    userId = state.signedInUserId;
    // The shared pointer is copied under the lock, so the provider stays alive during the restore
    // even if setSnapshotProvider replaces it.
    snapshots = provider;
    // A user without an entry keeps 0, so for a device that never synced a cloud copy with
    // revision 1 already counts as newer.
    if (auto it = state.cloudRevisionSeen.find(userId); it != state.cloudRevisionSeen.end()) seenRevision = it->second;
  }
  if (userId.empty()) return "NOT_SIGNED_IN";
  EmulatorCloudRecord remote;
  std::string error;
  const bool hasRemote = cloud.TryLoad(userId, remote, error);
  // TryLoad returning false with an empty error means there is no copy yet, which is normal; only
  // an error text stops the sync.
  if (!hasRemote && !error.empty()) {
    EmitSdkLog("error", "cloud read failed: " + error);
    return "CLOUD_READ_FAILED";
  }
  if (hasRemote) {
    std::lock_guard<std::mutex> lock(mutex);
    // Kept as stored, before migration, and also when there is no provider to apply it.
    cachedRemoteSnapshot = remote.snapshot;
  }
  if (snapshots == nullptr) return "";  // nothing to restore into; the game set no provider
  try {
    // With 3 seen here and 5 in the cloud, the cloud copy is taken up; with 5 on both sides the
    // code falls through to the upload.
    if (hasRemote && remote.revision > seenRevision) {
      const std::string migrated = snapshots->migrateSnapshot(remote.snapshot);
      // A cloud copy without real progress is not applied, but its revision is still recorded
      // below.
      if (snapshots->hasPersistableData(migrated)) {
        std::string local;
        try {
          // If the build throws, local stays empty and the cloud copy is applied unconditionally.
          // Without the inner catch the whole restore would end as CLOUD_RESTORE_FAILED.
          local = snapshots->buildSnapshot();
        } catch (const std::exception& buildError) {
          EmitSdkLog("warn", std::string("local snapshot unavailable; applying cloud: ") + buildError.what());
        }
        if (local != migrated) {
          if (local.empty()) {
            snapshots->applySnapshot(migrated);
          } else if (!snapshots->tryApplySnapshot(local, migrated)) {
            EmitSdkLog("warn", "local progress changed during restore; cloud copy not applied");
            // Returns before the revision is recorded, so the next restore still sees the cloud
            // copy as newer and tries again.
            return "CLOUD_RESTORE_CONFLICT";
          }
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        state.cloudRevisionSeen[userId] = remote.revision;
      }
      SaveState();
      return "";
    }
    // This device is up to date with the cloud: push local progress the cloud does not have yet.
    const std::string local = snapshots->buildSnapshot();
    // Uploads a first copy or a changed one, but not a snapshot without real progress, so a fresh
    // install does not overwrite the cloud with nothing.
    if ((!hasRemote || local != remote.snapshot) && snapshots->hasPersistableData(local)) {
      EmulatorCloudRecord stored;
      if (!cloud.TryStore(userId, local, state.deviceId, "initial_sync", Kiln::WallClock::Current().UtcNowUnixMs(),
                          stored, error)) {
        EmitSdkLog("error", "cloud write failed: " + error);
        return "CLOUD_WRITE_FAILED";
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Recording the revision of its own upload keeps the next restore from taking it for
        // another device's.
        state.cloudRevisionSeen[userId] = stored.revision;
        cachedRemoteSnapshot = local;
      }
      SaveState();
    }
    return "";
  } catch (const std::exception& failure) {
    // Exceptions from the provider's build, migrate and apply calls become an error code here, so
    // BootRestore can go on to BootReady.
    EmitSdkLog("error", std::string("cloud restore failed: ") + failure.what());
    return "CLOUD_RESTORE_FAILED";
  }
}

void HostSdkEmulator::UploadCloud(const std::string& reason) {
  std::string userId;
  std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> snapshots;
  bool refused;
  {
    std::lock_guard<std::mutex> lock(mutex);
    userId = state.signedInUserId;
    snapshots = provider;
    // Cleared before the snapshot is built: a mark that arrives during the upload sets it again
    // and gets an upload of its own.
    cloudDirty = false;
    refused = profile.failures.cloudSaveFails || TakeRefusalLocked(EmulatorRefusal::CloudSave);
  }
  if (userId.empty() || snapshots == nullptr) {
    EmitSdkLog("warn", "cloud save skipped: " + std::string(userId.empty() ? "not signed in" : "no snapshot provider"));
    return;
  }
  if (refused) {
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "CLOUD_SAVE_FAILED"));
    return;
  }
  // From here on each return is preceded by ERROR or IDLE, so the game does not stay in SYNCING.
  Emit("CloudSyncStateChanged", CloudStatePayload("SYNCING", ""));
  std::string snapshot;
  try {
    snapshot = snapshots->buildSnapshot();
  } catch (const std::exception& failure) {
    EmitSdkLog("error", std::string("snapshot build failed: ") + failure.what());
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "SNAPSHOT_BUILD_FAILED"));
    return;
  }
  JsonValue parsed;
  std::string error;
  // Checked before the store call, so a broken snapshot cannot replace the copy already in the
  // cloud.
  if (!MiniJson::TryParse(std::string_view(snapshot), parsed, error) || !parsed.IsObject()) {
    EmitSdkLog("error", "snapshot is not a JSON object");
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "SNAPSHOT_INVALID"));
    return;
  }
  EmulatorCloudRecord stored;
  if (!cloud.TryStore(userId, snapshot, state.deviceId, reason, Kiln::WallClock::Current().UtcNowUnixMs(), stored,
                      error)) {
    EmitSdkLog("error", "cloud write failed: " + error);
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "CLOUD_WRITE_FAILED"));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    state.cloudRevisionSeen[userId] = stored.revision;
    cachedRemoteSnapshot = snapshot;
  }
  SaveState();
  Emit("CloudSyncStateChanged", CloudStatePayload("IDLE", ""));
}

void HostSdkEmulator::setSnapshotProvider(std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> newProvider) {
  std::lock_guard<std::mutex> lock(mutex);
  provider = std::move(newProvider);
}

void HostSdkEmulator::markCloudDirty(const std::string& reason) {
  uint64_t token;
  bool first;
  int64_t delay;
  uint64_t superseded;
  {
    std::lock_guard<std::mutex> lock(mutex);
    first = !cloudDirty;
    cloudDirty = true;
    token = ++cloudDirtyToken;
    // In the background (a quit saves after it has paused, stopped and destroyed the app) the mark uploads
    // at once, as going to the background does: the app may not live to the end of a debounce.
    const bool background = lifecycle == "paused" || lifecycle == "stopped" || lifecycle == "destroyed";
    delay = background ? 0 : DelayLocked("cloudDebounce");
    superseded = std::exchange(debouncedUpload, 0);
  }
  worker.Cancel(superseded);
  if (first) worker.Post([this] { Emit("CloudSyncStateChanged", CloudStatePayload("DIRTY", "")); });
  // Debounced: only the last mark of a burst uploads.
  const uint64_t upload = worker.Post(
      [this, token, reason] {
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (token != cloudDirtyToken || !cloudDirty) return;
        }
        UploadCloud(reason);
      },
      delay);
  std::lock_guard<std::mutex> lock(mutex);
  if (token == cloudDirtyToken) debouncedUpload = upload;  // else already superseded: it will do nothing
}

void HostSdkEmulator::saveCloudNow(const std::string& reason) {
  uint64_t superseded;
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++cloudDirtyToken;  // a pending debounced upload is superseded by this one
    superseded = std::exchange(debouncedUpload, 0);
  }
  worker.Cancel(superseded);
  PostStep("cloudSave", [this, reason] { UploadCloud(reason); });
}

// True means the checkpoint was queued, not that it was written; a later build or write failure is
// only logged.
bool HostSdkEmulator::checkpointCloudLocal() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (state.signedInUserId.empty() || provider == nullptr) return false;
  }
  worker.Post([this] {
    std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> snapshots;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Read again because the provider may have been replaced or removed since the check above.
      snapshots = provider;
    }
    if (snapshots == nullptr) return;
    std::string snapshot;
    try {
      snapshot = snapshots->buildSnapshot();
    } catch (const std::exception& failure) {
      EmitSdkLog("warn", std::string("local checkpoint failed: ") + failure.what());
      return;
    }
    std::string error;
    const std::string path = (std::filesystem::path(stateFolder) / "local-checkpoint.json").string();
    if (!HostAtomicFile::TryWrite(
            path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(snapshot.data()), snapshot.size()), error)) {
      EmitSdkLog("warn", "local checkpoint write failed: " + error);
    }
  });
  return true;
}

std::optional<std::string> HostSdkEmulator::getCachedRemoteSnapshot() {
  std::lock_guard<std::mutex> lock(mutex);
  // An empty cache becomes "{}", so the optional holds a value in either case and the caller gets
  // JSON text.
  return cachedRemoteSnapshot.empty() ? std::string("{}") : cachedRemoteSnapshot;
}

}  // namespace Velmora::Sdk
