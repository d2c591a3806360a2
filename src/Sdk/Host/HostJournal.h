#pragma once
// The operation journal: a small durable list of purchase and redeem operations in flight, kept in its own
// file beside the save ("velmora-journal.json"). Purchases and gift codes write an entry before they ask the
// host SDK to act, so an operation cut short by a crash, a restart or an account change is recognised on the
// next run. Every change rewrites the whole journal atomically (HostAtomicFile) and the in-memory copy is
// swapped only after the write succeeded, so the file and the cache never disagree.
//
// The journal does not interpret kinds or states; the purchase and redeem services do. A damaged main file is
// copied aside as "<path>.corrupt-<unix ms>" and replaced by the backup or an empty journal; the game goes on.
//
// Threading: every operation takes Gate (re-entrant) for its whole duration. Entries handed out by Find and
// All are shared with the cache; callers change them and pass them back to TryUpsert. Nothing here raises.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace Velmora::Sdk {

// One journaled operation. The field order is the order in the file.
struct HostJournalEntry {
  // Identity within its kind: client purchase id, transaction key or redeem request id.
  std::string id;
  // "purchase", "redeem" or "redeem_request".
  std::string kind;
  std::string accountHash;
  std::string productId;
  std::string rewardsJson;
  std::string transactionKey;
  std::string rewardJson;
  std::string state;
  // Unix ms of the first upsert; kept on later upserts.
  int64_t createdAt = 0;
  // Unix ms of the latest upsert.
  int64_t updatedAt = 0;
  int32_t generation = 0;
  // Short hash of an entered gift code; the code itself is never stored.
  std::string codeHash;
  bool toastShown = false;

  template <class V>
  static void Fields(V& v, HostJournalEntry& self) {
    v("id", self.id);
    v("kind", self.kind);
    v("accountHash", self.accountHash);
    v("productId", self.productId);
    v("rewardsJson", self.rewardsJson);
    v("transactionKey", self.transactionKey);
    v("rewardJson", self.rewardJson);
    v("state", self.state);
    v("createdAt", self.createdAt);
    v("updatedAt", self.updatedAt);
    v("generation", self.generation);
    v("codeHash", self.codeHash);
    v("toastShown", self.toastShown);
  }
};

using HostJournalEntryPtr = std::shared_ptr<HostJournalEntry>;

// The journal file's root.
struct HostJournalData {
  int32_t version = 2;
  std::vector<HostJournalEntryPtr> entries;
};

class HostJournal {
 public:
  static constexpr const char* DefaultFileName = "velmora-journal.json";
  static constexpr const char* LegacyPrefsKey = "velmora.sdk.journal.v1";
  // No journal larger than this (encoded bytes) is ever written.
  static constexpr size_t MaxFileBytes = 2097152;

  // The lock of every operation (re-entrant). Never held together with the save file's gate.
  static std::recursive_mutex Gate;

  // The persistent data directory + DefaultFileName, or the path set by SetPathForChecks.
  static std::string JournalPath();
  // The current journal (the cached object itself).
  static std::shared_ptr<const HostJournalData> Data();
  // The first entry of that kind and id (exact), or nullptr; nullptr at once when either is empty.
  static HostJournalEntryPtr Find(const std::string& kind, const std::string& id);
  // Every entry of that kind, in stored order.
  static std::vector<HostJournalEntryPtr> All(const std::string& kind);
  // Stamps createdAt (when 0) and updatedAt on entry, then replaces the entry of the same kind and id, or
  // appends it, and persists. False with the error when the entry is incomplete or the write fails; the
  // journal in force is then unchanged (the stamps on entry stay).
  static bool TryUpsert(const HostJournalEntryPtr& entry, std::string& error);
  // Removes every entry of that kind and id and persists; true without writing when none matched or when
  // kind or id is empty.
  static bool TryRemove(const std::string& kind, const std::string& id, std::string& error);
  // Writes a new "redeem_request" entry in state "requested"; requestId is a fresh 32-hex-digit id.
  static bool TryMarkRedeemRequested(const std::string& accountHash, const std::string& codeHash, int32_t generation,
                                     std::string& requestId, std::string& error);
  static bool TryClearRedeemRequest(const std::string& requestId, std::string& error);

  // Reads journal bytes; the reader the support tool and the fuzzers use on a byte string alone.
  static bool TryParseJournal(std::span<const uint8_t> bytes, HostJournalData& data, std::string& error);
  // The record JSON text of a journal.
  static std::string Encode(const HostJournalData& data);

  // Checks only: a path replacing JournalPath (drops the cache), everything back to defaults, the cache only.
  static void SetPathForChecks(const std::string& path);
  static void ResetForChecks();
  static void ResetCacheForChecks();
  // In-process restart: forgets the cache and the path override.
  static void UnloadStatic() { ResetForChecks(); }

 private:
  static void EnsureLoaded();
  static void Load();
  static void MigrateLegacyPrefs();
  static bool TryPersist(const std::shared_ptr<HostJournalData>& data, std::string& error);
  static bool TryParseJournalFile(const std::string& path, HostJournalData& data, std::string& error);
  // TryParseJournalFile on the journal's backup file.
  static bool TryReadBackupParsed(HostJournalData& data, std::string& error);
};

}  // namespace Velmora::Sdk
