#pragma once
// The host layer's view of the local save. It joins the save to the host SDK's cloud copy and to reward
// granting:
// - snapshots: builds the cloud snapshot from the local containers, judges whether a snapshot (remote or the
//   save on disk) holds real progress, and applies a remote snapshot to the running game as one transaction
//   that is rolled back in memory when it cannot be persisted;
// - processed keys: a caller registers a purchase or redeem key, credits the reward, then commits both in
//   one synchronous save, or rolls the key back when the credit cannot be made. Nothing here writes to disk
//   except Commit and a successful apply.
// Snapshot operations raise errors whose message is the one-line text handed to the host SDK. Main thread
// only; the SDK's threads reach these through the main-thread dispatcher.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Sdk/Host/HostSaveDocument.h"
#include "Sdk/Host/HostSdkSave.h"

namespace Velmora {
class GlobalSave;
class SavedDataContainer;
}  // namespace Velmora

namespace Velmora::Sdk {

// What a snapshot is applied to. The store calls these in this order, and on failure again with what it
// captured first.
class IHostSaveTarget {
 public:
  virtual ~IHostSaveTarget() = default;
  // The containers with non-empty json, live objects flushed first.
  virtual std::vector<SnapshotContainerDto> CaptureContainers() = 0;
  // (stored game time in seconds, exit time in ticks).
  virtual std::pair<float, int64_t> CaptureTimeline() = 0;
  // Makes the containers exactly the given ones.
  virtual void ReplaceContainers(const std::vector<SnapshotContainerDto>& containers) = 0;
  virtual void SetTimeline(float gameTime, int64_t lastExitTicks) = 0;
  // Writes the result; false with a reason when it could not.
  virtual bool TryPersist(std::string& error) = 0;
  // Makes the running game show what the containers now hold.
  virtual void RefreshRuntime() = 0;
};

class HostSaveStore {
 public:
  // The target the game applies snapshots to: the save controller's current store. Every operation raises
  // Kiln::InvalidOperationError("SaveController is not initialized.") when there is none.
  class SaveControllerTarget final : public IHostSaveTarget {
   public:
    std::vector<SnapshotContainerDto> CaptureContainers() override;
    std::pair<float, int64_t> CaptureTimeline() override;
    // Containers whose save object is live are overwritten in place (fields present in the json replace the
    // object's values), so every system holding the object sees the new values; the host state record also
    // drops its decoded key sets. Containers without a live object take the json; new hashes are added;
    // containers the list does not name are removed. A removed container is kept aside with its live
    // object, so replacing back with an earlier capture restores the very objects the systems hold.
    void ReplaceContainers(const std::vector<SnapshotContainerDto>& containers) override;
    void SetTimeline(float gameTime, int64_t lastExitTicks) override;
    // A forced save of the whole store (which also stamps the exit time with now).
    bool TryPersist(std::string& error) override;
    // HostProjection::RefreshAfterApply.
    void RefreshRuntime() override;

   private:
    std::vector<std::shared_ptr<SavedDataContainer>> removed;
  };

  // True after a successful apply in this host session, and the account hash it was applied for ("" when
  // the account could not be read then). Cleared by ResetSession.
  static bool SnapshotAppliedThisSession() { return snapshotAppliedThisSession; }
  static const std::string& SnapshotAppliedForAccountHash() { return snapshotAppliedForAccountHash; }

  // The schema-2 snapshot of the local save as of its last flush of times (containers flushed now). Refused
  // while the account binding is corrupt or names another account, and without a loaded save.
  static std::string BuildSnapshot();
  // Any accepted layout re-written as schema 2.
  static std::string MigrateSnapshot(const std::string& dataJson);
  // True when the snapshot holds progress worth keeping: processed keys or a wallet stamp, a level or
  // tutorial reached, coins, or anything unlocked. The empty object holds none; a blank text raises.
  static bool HasPersistableData(const std::string& dataJson);
  // The same judgement of the save file as it is on disk (read afresh, the running store untouched). The
  // cloud size limit plays no part here: a large save is still progress.
  static bool HasPersistedLocalProgress();
  // Applies a snapshot to the save controller's store.
  static void ApplySnapshot(const std::string& dataJson);
  // Applies a snapshot to target as one transaction: containers, timeline and the running game are replaced
  // and the result persisted; when any step fails, containers, timeline and the running game are put back
  // and the failure raised. Dirty marking is suppressed throughout, so a failed apply leaves the dirty flag
  // as it was. A null target raises Kiln::ArgumentError("target").
  static void ApplySnapshot(const std::string& dataJson, IHostSaveTarget* target);
  // Forgets the session's apply (start of every boot, and the static reset).
  static void ResetSession();
  static void UnloadStatic() { ResetSession(); }

  // The live host state record, migrated to the current layout, or nullptr when there is no loaded save or
  // the record cannot be had (logged as "[Velmora][SDK] host state save is unavailable: " + type name).
  static std::shared_ptr<HostSdkSave> State();

  // False without a state record; else whether the key is in the processed set.
  static bool IsPurchaseProcessed(const std::string& key);
  static bool IsRedeemProcessed(const std::string& key);

  // Adds the key to the processed set in memory and, when it was added, moves the wallet stamp forward.
  // Returns the result and the wallet stamp before the call (pass it to the rollback). NotInitialized
  // without a state record. Nothing reaches the disk until Commit.
  static KeyRegistration RegisterPurchase(const std::string& key);
  static KeyRegistration RegisterRedeem(const std::string& key);

  // Undoes a registration: removes the key and puts the wallet stamp back to previousWalletUpdatedAt
  // (Unix ms), then marks the save dirty. Nothing without a state record.
  static void RollbackPurchase(const std::string& key, int64_t previousWalletUpdatedAt);
  static void RollbackRedeem(const std::string& key, int64_t previousWalletUpdatedAt);

  // Marks the save dirty and writes it now. On failure the dirty flag stays set and error says why.
  static bool Commit(std::string& error);

  // Clears the local data of the account the save belonged to: deletes the save file, empties the in-memory
  // containers and makes the running wallet, lives, level and power-up systems take fresh records from the
  // emptied save, so that none of them keeps (and later writes back) the previous account's progress. False
  // with the delete error (or "save file delete failed") when the file could not be deleted; nothing is
  // cleared then. An unexpected failure gives its type name + ": " + message.
  static bool ClearActiveAccountData(std::string& error);
  // Makes the running wallet, lives, level, power-up, sound and vibration systems take their records from the
  // current save again (after its containers were replaced or emptied). Systems not set up yet are skipped.
  static void ReloadRuntimeFromSave();

 private:
  static inline bool snapshotAppliedThisSession = false;
  static inline std::string snapshotAppliedForAccountHash;
};

}  // namespace Velmora::Sdk
