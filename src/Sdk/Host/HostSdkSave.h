#pragma once
// The host state record: the sets of processed purchase and redeem transaction keys and the wallet stamp,
// kept as one ordinary save container ("velmora_sdk_state") so the proof that a transaction was granted
// travels with the coins it produced — written with the local save, exported in every snapshot, replaced
// when a snapshot is applied.
//
// The sets are stored as key blobs (Sdk/Host/KeyBlob.h) with a hard size limit. Decoded sets are cached and
// always equal their blob; replacing a blob by any other path (migration, a snapshot read into the record)
// must go through DropCaches. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Save/ISaveObject.h"
#include "Base/KeyBlob.h"

namespace Velmora::Sdk {

// Outcome of adding a key to a processed-key set.
enum class AddKeyResult : int32_t { Added = 0, Duplicate = 1, CapacityExceeded = 2, InvalidKey = 3 };

// Outcome of registering a transaction key, as the host store reports it to reward granting.
enum class RegisterKeyResult : int32_t {
  Added = 0,
  Duplicate = 1,
  CapacityExceeded = 2,
  NotInitialized = 3,
  InvalidKey = 4
};

// The registration result of an add result; any value outside AddKeyResult maps to NotInitialized.
RegisterKeyResult ToRegisterKeyResult(AddKeyResult result);

// A key registration and the wallet stamp before it (for rollback).
struct KeyRegistration {
  RegisterKeyResult Result = RegisterKeyResult::NotInitialized;
  // walletUpdatedAt before the registration, Unix ms.
  int64_t PreviousWalletUpdatedAt = 0;
  // True when Result is Added.
  bool Added() const { return Result == RegisterKeyResult::Added; }
};

class HostSdkSave final : public ISaveObject {
 public:
  // The record's unique save key.
  static constexpr const char* SaveKey = "velmora_sdk_state";
  // Marks a container's JSON as this record.
  static constexpr const char* StateMarker = "velmora.sdk.state";
  // Current layout version.
  static constexpr int32_t CurrentSchemaVersion = 2;
  // A blob longer than this many characters is never stored by TryAdd.
  static constexpr size_t MaxBlobChars = 200000;

  int32_t schemaVersion = CurrentSchemaVersion;
  std::string kind = StateMarker;
  // Unix ms (UTC) of the last wallet change stamped here; only moves forward except by rollback.
  int64_t walletUpdatedAt = 0;
  std::string processedPurchasesBlob;
  int32_t processedPurchasesCount = 0;
  std::string processedRedeemsBlob;
  int32_t processedRedeemsCount = 0;
  // walletUpdatedAt after the last TouchWallet, Unix ms.
  int64_t lastCommitAt = 0;
  // Layout 1: the keys in plain form; emptied by migration.
  std::optional<std::vector<std::string>> processedPurchases;
  std::optional<std::vector<std::string>> processedRedeems;

  template <class V>
  static void Fields(V& v, HostSdkSave& self) {
    v("schemaVersion", self.schemaVersion);
    v("kind", self.kind);
    v("walletUpdatedAt", self.walletUpdatedAt);
    v("processedPurchasesBlob", self.processedPurchasesBlob);
    v("processedPurchasesCount", self.processedPurchasesCount);
    v("processedRedeemsBlob", self.processedRedeemsBlob);
    v("processedRedeemsCount", self.processedRedeemsCount);
    v("lastCommitAt", self.lastCommitAt);
    v("processedPurchases", self.processedPurchases);
    v("processedRedeems", self.processedRedeems);
  }

  // Nothing: the fields are always current.
  void Flush() override {}

  // False for an empty key; else membership in the decoded set.
  bool HasProcessedPurchase(const std::string& key);
  bool HasProcessedRedeem(const std::string& key);
  // Adds a key, refusing empty keys, duplicates and keys that would push the blob past MaxBlobChars.
  AddKeyResult TryAddProcessedPurchase(const std::string& key);
  AddKeyResult TryAddProcessedRedeem(const std::string& key);
  // Removes a key; false for an empty or absent key.
  bool RemoveProcessedPurchase(const std::string& key);
  bool RemoveProcessedRedeem(const std::string& key);
  // The keys of a set (order not significant).
  std::vector<std::string> SnapshotProcessedPurchases();
  std::vector<std::string> SnapshotProcessedRedeems();

  // Moves walletUpdatedAt to the wall clock's now, or one past its stored value when the clock is not ahead;
  // lastCommitAt follows.
  void TouchWallet();
  // Folds layout-1 arrays into the blobs (when a blob is empty) and brings the record to layout 2.
  void MigrateLegacy();
  // Adds the non-empty keys of a schema-1 snapshot to the sets (no size limit) and keeps the larger wallet
  // stamp.
  void ApplyLegacyKeys(const std::vector<std::string>& purchases, const std::vector<std::string>& redeems,
                       int64_t legacyWalletUpdatedAt);
  // Forgets the decoded sets; they are rebuilt from the blobs on next use.
  void DropCaches();

 private:
  const KeySet& Purchases();
  const KeySet& Redeems();
  const KeySet& Set(std::optional<KeySet>& cache, const std::string& blob);
  static AddKeyResult TryAdd(const std::string& key, const KeySet& set, std::string& blob, int32_t& count,
                             std::optional<KeySet>& cache);
  static bool Remove(const std::string& key, const KeySet& set, std::string& blob, int32_t& count,
                     std::optional<KeySet>& cache);

  std::optional<KeySet> purchaseCache;
  std::optional<KeySet> redeemCache;
};

}  // namespace Velmora::Sdk
