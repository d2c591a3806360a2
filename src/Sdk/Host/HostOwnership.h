#pragma once
// Which account the local save belongs to. A small binding file names the account hash; at boot the signed-in
// account is resolved against it: the first account adopts the local save, the same account continues, and
// another account gets the local save cleared first (unless its own cloud snapshot was applied in this
// session). Any doubt about the binding blocks the session instead of guessing: the backup is never used to
// restore a binding, and nothing repairs a corrupt one by itself.
//
// The binding file is written only through HostAtomicFile and read back before it is trusted.
// Main thread only; no locks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Velmora::Sdk {

enum class OwnershipResolution : int32_t {
  NoAccount = 0,          // no account hash given; nothing done
  AlreadyBound = 1,       // the local save already belongs to this account
  BoundFirst = 2,         // there was no binding; the local save now belongs to this account
  BoundAfterRestore = 3,  // bound to another account, but this account's snapshot was applied this session
  ClearedOldAccount = 4,  // bound to another account; its local data was cleared and the save rebound
  ClearFailed = 5,        // clearing the other account's data failed; nothing rebound
  PersistFailed = 6,      // writing or verifying the new binding failed
  BindingCorrupt = 7,     // the binding file is corrupt or ambiguous; nothing done
};

// The name of a resolution ("BoundFirst", …), as logs show it.
const char* OwnershipResolutionName(OwnershipResolution resolution);

class HostOwnership {
 public:
  static constexpr const char* DefaultFileName = "velmora-account.json";

  // The binding file's record.
  struct BindingDto {
    int32_t version = 1;
    std::string accountHash;
    int64_t boundAt = 0;  // Unix milliseconds, UTC
    template <class V>
    static void Fields(V& v, BindingDto& self) {
      v("version", self.version);
      v("accountHash", self.accountHash);
      v("boundAt", self.boundAt);
    }
  };

  enum class BindingFileState : int32_t { Missing = 0, Valid = 1, Corrupt = 2 };

  // Clears the previous account's local data; false with an error text when it could not.
  using AccountDataClearHandler = std::function<bool(std::string& error)>;
  // Replaceable for checks; by default HostSaveStore::ClearActiveAccountData.
  static AccountDataClearHandler AccountDataClearer;

  // The persistent data directory + DefaultFileName, or the path set for checks.
  static std::string BindingPath();
  // Each reads the binding once per session first.
  static bool HasBinding();
  static bool IsBindingCorrupt();
  static std::string BindingDiagnostic();
  static std::string BoundAccountHash();

  // Forgets the session state so that the binding is read again. Called at the start of every boot.
  static void ResetSession();
  // This account's cloud snapshot was applied and persisted in this session.
  static void NotifySnapshotApplied(const std::string& appliedForAccountHash);
  // True once a resolve succeeded for this (non-empty) hash in this session.
  static bool IsResolvedFor(const std::string& accountHash);
  // True when the local save belongs, or may belong, to an account other than the current one (a corrupt
  // binding counts as another account). currentHashOverride "" means AccountScope::ResolveCurrentHash().
  static bool IsLocalSaveBoundToOtherAccount(const std::string& currentHashOverride = "");
  // Resolves the signed-in account against the binding; error explains the failures.
  static OwnershipResolution Resolve(const std::string& currentHash, std::string& error);
  // Deletes the binding (main and backup) and forgets the session state whatever the delete did (logout).
  static bool ClearBinding(std::string& error);

  // Checks only: set or clear the binding path and forget the session state.
  static void SetBindingPathForChecks(const std::string& path);
  static void ResetForChecks();
  // Forgets the session state (the static reset of an in-process reboot); path and clearer stay.
  static void UnloadStatic() { ResetSession(); }
  // The session state as a short text, which the static reset compares with the state at start-up.
  static std::string StaticStateText();

 private:
  static void Read();
  static bool TryParse(const std::string& text, BindingDto& record, std::string& error);
  static bool TryBind(const std::string& accountHash, std::string& error);

  static inline std::optional<BindingDto> cache;
  static inline bool loaded = false;
  static inline BindingFileState cacheState = BindingFileState::Missing;
  static inline std::string readDiagnostic;
  static inline std::string resolvedForHash;
  static inline bool snapshotAppliedThisSession = false;
  static inline std::string snapshotAppliedForHash;
  static inline std::string bindingPathOverride;
};

}  // namespace Velmora::Sdk
