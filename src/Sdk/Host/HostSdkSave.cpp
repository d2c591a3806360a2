/*
 * Keeps two separate sets of transaction keys, each stored as an encoded blob with a count and
 * mirrored by a decoded cache. Lookups and changes go through Purchases() or Redeems(), which
 * decode on first use and fold in layout-1 arrays when the blob yields no keys. A change builds
 * the whole new set beside the old one, then replaces blob, count and cache together. Adding or
 * removing a single key leaves the wallet stamp alone; TouchWallet moves it.
 */
#include "Sdk/Host/HostSdkSave.h"

#include <algorithm>

#include "Engine/Clock.h"

namespace Velmora::Sdk {
namespace {

bool HasLegacyKeys(const std::optional<std::vector<std::string>>& keys) {
  return keys.has_value() &&
         std::any_of(keys->begin(), keys->end(), [](const std::string& key) { return !key.empty(); });
}

bool IsEmptyOrAbsent(const std::optional<std::vector<std::string>>& keys) {
  return !keys.has_value() || keys->empty();
}

// Encodes the distinct non-empty keys of a layout-1 array into a blob and its count.
void FoldLegacy(const std::vector<std::string>& keys, std::string& blob, int32_t& count) {
  KeySet set;
  for (const std::string& key : keys) {
    if (!key.empty()) set.insert(key);
  }
  blob = KeyBlob::Encode(set);
  count = static_cast<int32_t>(set.size());
}

}  // namespace

// A numeric cast would not do: 3 is InvalidKey in AddKeyResult but NotInitialized in
// RegisterKeyResult, where InvalidKey is 4.
RegisterKeyResult ToRegisterKeyResult(AddKeyResult result) {
  switch (result) {
    case AddKeyResult::Added: return RegisterKeyResult::Added;
    case AddKeyResult::Duplicate: return RegisterKeyResult::Duplicate;
    case AddKeyResult::CapacityExceeded: return RegisterKeyResult::CapacityExceeded;
    case AddKeyResult::InvalidKey: return RegisterKeyResult::InvalidKey;
  }
  return RegisterKeyResult::NotInitialized;
}

bool HostSdkSave::HasProcessedPurchase(const std::string& key) {
  return !key.empty() && Purchases().count(key) > 0;
}

bool HostSdkSave::HasProcessedRedeem(const std::string& key) { return !key.empty() && Redeems().count(key) > 0; }

AddKeyResult HostSdkSave::TryAddProcessedPurchase(const std::string& key) {
  if (key.empty()) return AddKeyResult::InvalidKey;
  // Purchases() may migrate the record while the arguments are evaluated. Blob, count and cache go
  // by reference, so TryAdd sees the migrated values whatever the evaluation order.
  return TryAdd(key, Purchases(), processedPurchasesBlob, processedPurchasesCount, purchaseCache);
}

AddKeyResult HostSdkSave::TryAddProcessedRedeem(const std::string& key) {
  if (key.empty()) return AddKeyResult::InvalidKey;
  return TryAdd(key, Redeems(), processedRedeemsBlob, processedRedeemsCount, redeemCache);
}

bool HostSdkSave::RemoveProcessedPurchase(const std::string& key) {
  if (key.empty()) return false;
  return Remove(key, Purchases(), processedPurchasesBlob, processedPurchasesCount, purchaseCache);
}

bool HostSdkSave::RemoveProcessedRedeem(const std::string& key) {
  if (key.empty()) return false;
  return Remove(key, Redeems(), processedRedeemsBlob, processedRedeemsCount, redeemCache);
}

std::vector<std::string> HostSdkSave::SnapshotProcessedPurchases() {
  const KeySet& set = Purchases();
  return {set.begin(), set.end()};
}

std::vector<std::string> HostSdkSave::SnapshotProcessedRedeems() {
  const KeySet& set = Redeems();
  return {set.begin(), set.end()};
}

void HostSdkSave::TouchWallet() {
  int64_t now = Kiln::WallClock::Current().UtcNowUnixMs();
  // Strictly increasing: from a stored 1000, a clock at 1500 gives 1500, while a clock at 1000 or
  // 900 gives 1001.
  walletUpdatedAt = walletUpdatedAt < now ? now : walletUpdatedAt + 1;
  lastCommitAt = walletUpdatedAt;
}

void HostSdkSave::MigrateLegacy() {
  // With nothing to fold, the decoded caches stay valid and are kept. An empty kind or
  // schemaVersion 1 goes on even without keys, to get the marker and version.
  if (IsEmptyOrAbsent(processedPurchases) && IsEmptyOrAbsent(processedRedeems) && schemaVersion > 1 &&
      !kind.empty()) {
    return;
  }
  schemaVersion = CurrentSchemaVersion;
  kind = StateMarker;
  // A non-empty blob takes precedence: the array is then not merged, and is emptied below.
  if (processedPurchasesBlob.empty() && HasLegacyKeys(processedPurchases)) {
    FoldLegacy(*processedPurchases, processedPurchasesBlob, processedPurchasesCount);
  }
  if (processedRedeemsBlob.empty() && HasLegacyKeys(processedRedeems)) {
    FoldLegacy(*processedRedeems, processedRedeemsBlob, processedRedeemsCount);
  }
  processedPurchases.emplace();
  processedRedeems.emplace();
  // The blobs may just have been rewritten. References returned earlier by Purchases() or
  // Redeems() end here too.
  DropCaches();
}

void HostSdkSave::ApplyLegacyKeys(const std::vector<std::string>& purchases,
                                  const std::vector<std::string>& redeems, int64_t legacyWalletUpdatedAt) {
  // Empties the layout-1 arrays first, so Purchases() and Redeems() below only decode and cannot
  // migrate midway.
  MigrateLegacy();
  auto fold = [](const std::vector<std::string>& keys, const KeySet& current, std::string& blob, int32_t& count,
                 std::optional<KeySet>& cache) {
    // current refers to the set inside cache, so it is copied before cache is replaced. With
    // current {a} and keys {b, "", a} the result is {a, b}, count 2.
    KeySet set = current;
    for (const std::string& key : keys) {
      if (!key.empty()) set.insert(key);
    }
    blob = KeyBlob::Encode(set);
    count = static_cast<int32_t>(set.size());
    cache = std::move(set);
  };
  fold(purchases, Purchases(), processedPurchasesBlob, processedPurchasesCount, purchaseCache);
  fold(redeems, Redeems(), processedRedeemsBlob, processedRedeemsCount, redeemCache);
  walletUpdatedAt = std::max(walletUpdatedAt, legacyWalletUpdatedAt);
}

void HostSdkSave::DropCaches() {
  purchaseCache.reset();
  redeemCache.reset();
}

const KeySet& HostSdkSave::Purchases() {
  if (!purchaseCache) {
    purchaseCache = KeyBlob::DecodeOrEmpty(processedPurchasesBlob);
    if (purchaseCache->empty() && HasLegacyKeys(processedPurchases)) {
      MigrateLegacy();
      // MigrateLegacy reset this cache, so it must be filled again before the dereference below.
      purchaseCache = KeyBlob::DecodeOrEmpty(processedPurchasesBlob);
    }
  }
  return *purchaseCache;
}

const KeySet& HostSdkSave::Redeems() {
  if (!redeemCache) {
    redeemCache = KeyBlob::DecodeOrEmpty(processedRedeemsBlob);
    if (redeemCache->empty() && HasLegacyKeys(processedRedeems)) {
      MigrateLegacy();
      redeemCache = KeyBlob::DecodeOrEmpty(processedRedeemsBlob);
    }
  }
  return *redeemCache;
}

AddKeyResult HostSdkSave::TryAdd(const std::string& key, const KeySet& set, std::string& blob, int32_t& count,
                                 std::optional<KeySet>& cache) {
  if (key.empty()) return AddKeyResult::InvalidKey;
  if (set.count(key) > 0) return AddKeyResult::Duplicate;
  // Works on a copy, so a refusal for size leaves blob, count and cache as they were.
  KeySet next = set;
  next.insert(key);
  std::string encoded = KeyBlob::Encode(next);
  // Exactly 200000 characters still fit; 200001 are refused.
  if (encoded.size() > MaxBlobChars) return AddKeyResult::CapacityExceeded;
  blob = std::move(encoded);
  count = static_cast<int32_t>(next.size());
  cache = std::move(next);
  return AddKeyResult::Added;
}

// Has no size check, so keys can still be removed from a blob that ApplyLegacyKeys grew past
// MaxBlobChars.
bool HostSdkSave::Remove(const std::string& key, const KeySet& set, std::string& blob, int32_t& count,
                         std::optional<KeySet>& cache) {
  if (key.empty() || set.count(key) == 0) return false;
  KeySet next = set;
  next.erase(key);
  blob = KeyBlob::Encode(next);
  count = static_cast<int32_t>(next.size());
  cache = std::move(next);
  return true;
}

}  // namespace Velmora::Sdk
