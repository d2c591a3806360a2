#pragma once
// The host layer's view of the local save: the accessor of the host state record and the registration of
// processed purchase and redeem keys that makes every reward granted at most once. A caller registers the
// key, credits the reward, then commits both in one synchronous save — or rolls the key back when the
// credit cannot be made. Nothing here writes to disk except Commit. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Sdk/Host/HostSdkSave.h"

namespace Velmora::Sdk {

class HostSaveStore {
 public:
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
  // Makes the running wallet, lives, level and power-up systems take their records from the current save
  // again (after its containers were replaced or emptied). Systems not set up yet are skipped.
  static void ReloadRuntimeFromSave();
};

}  // namespace Velmora::Sdk
