#include "Sdk/Host/HostOwnership.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "Base/HostAtomicFile.h"
#include "Base/MiniJson.h"
#include "Base/RecordJson.h"
#include "Engine/Application.h"
#include "Engine/Clock.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Engine/StaticReset.h"

namespace Velmora::Sdk {

namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The game's wall clock, like every other stamp of the host layer (the journal, the wallet).
int64_t NowUnixMs() { return Kiln::WallClock::Current().UtcNowUnixMs(); }

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

const char* OwnershipResolutionName(OwnershipResolution resolution) {
  switch (resolution) {
    case OwnershipResolution::NoAccount: return "NoAccount";
    case OwnershipResolution::AlreadyBound: return "AlreadyBound";
    case OwnershipResolution::BoundFirst: return "BoundFirst";
    case OwnershipResolution::BoundAfterRestore: return "BoundAfterRestore";
    case OwnershipResolution::ClearedOldAccount: return "ClearedOldAccount";
    case OwnershipResolution::ClearFailed: return "ClearFailed";
    case OwnershipResolution::PersistFailed: return "PersistFailed";
    case OwnershipResolution::BindingCorrupt: return "BindingCorrupt";
  }
  return "Unknown";
}

HostOwnership::AccountDataClearHandler HostOwnership::AccountDataClearer = [](std::string& error) {
  return HostSaveStore::ClearActiveAccountData(error);
};

std::string HostOwnership::BindingPath() {
  if (!bindingPathOverride.empty()) return bindingPathOverride;
  return (std::filesystem::path(Kiln::Application::PersistentDataPath()) / DefaultFileName).string();
}

bool HostOwnership::HasBinding() {
  if (!loaded) Read();
  return cacheState == BindingFileState::Valid && cache && !cache->accountHash.empty();
}

bool HostOwnership::IsBindingCorrupt() {
  if (!loaded) Read();
  return cacheState == BindingFileState::Corrupt;
}

std::string HostOwnership::BindingDiagnostic() {
  if (!loaded) Read();
  return readDiagnostic;
}

// Empty for a missing binding and for a corrupt one alike; IsBindingCorrupt tells the two apart.
std::string HostOwnership::BoundAccountHash() {
  if (!loaded) Read();
  return cacheState == BindingFileState::Valid && cache ? cache->accountHash : std::string();
}

// Keeps the path override and the clearer. Dropping resolvedForHash matters as much as dropping
// the cache: with it left in place, Resolve would answer AlreadyBound without looking at the file.
void HostOwnership::ResetSession() {
  cache.reset();
  loaded = false;
  cacheState = BindingFileState::Missing;
  readDiagnostic.clear();
  resolvedForHash.clear();
  snapshotAppliedThisSession = false;
  snapshotAppliedForHash.clear();
}

void HostOwnership::NotifySnapshotApplied(const std::string& appliedForAccountHash) {
  snapshotAppliedThisSession = true;
  snapshotAppliedForHash = appliedForAccountHash;
}

bool HostOwnership::IsResolvedFor(const std::string& accountHash) {
  return !accountHash.empty() && !resolvedForHash.empty() && accountHash == resolvedForHash;
}

bool HostOwnership::IsLocalSaveBoundToOtherAccount(const std::string& currentHashOverride) {
  if (!loaded) Read();
  // Answered before the current account is looked up, so a corrupt binding gives true even when
  // nobody is signed in. A missing binding gives false, since the save has no owner yet.
  if (cacheState == BindingFileState::Corrupt) return true;
  if (cacheState != BindingFileState::Valid) return false;
  std::string current = currentHashOverride.empty() ? AccountScope::ResolveCurrentHash() : currentHashOverride;
  if (current.empty()) return false;
  std::string bound = cache ? cache->accountHash : std::string();
  if (bound.empty()) return true;
  if (bound == current) return false;
  // With "a1" bound and "b2" current this is true, unless Resolve has already succeeded for "b2"
  // in this session.
  return resolvedForHash != current;
}

OwnershipResolution HostOwnership::Resolve(const std::string& currentHash, std::string& error) {
  error.clear();
  if (currentHash.empty()) return OwnershipResolution::NoAccount;
  // A repeated call for the same account ends here without touching the disk. Any other hash goes
  // through Read again, even when a query has already filled the cache.
  if (resolvedForHash == currentHash) return OwnershipResolution::AlreadyBound;
  Read();
  if (cacheState == BindingFileState::Corrupt) {
    error = "account binding is corrupt: " + (readDiagnostic.empty() ? std::string("unknown") : readDiagnostic);
    return OwnershipResolution::BindingCorrupt;
  }
  if (cacheState == BindingFileState::Missing) {
    return TryBind(currentHash, error) ? OwnershipResolution::BoundFirst : OwnershipResolution::PersistFailed;
  }
  if (cache && cache->accountHash == currentHash) {
    resolvedForHash = currentHash;
    return OwnershipResolution::AlreadyBound;
  }
  // The restored snapshot has already put this account's progress in the local save, so clearing
  // would destroy it. With "a1" bound and "b2" signing in, a snapshot applied for "b2" leads to
  // BoundAfterRestore; one applied for "a1", or none, falls through to the clearing below.
  if (snapshotAppliedThisSession && !snapshotAppliedForHash.empty() && snapshotAppliedForHash == currentHash) {
    return TryBind(currentHash, error) ? OwnershipResolution::BoundAfterRestore : OwnershipResolution::PersistFailed;
  }
  std::string clearError;
  bool cleared = false;
  // A missing clearer, a false return and a standard exception all leave cleared false and end as
  // ClearFailed with the old binding untouched.
  try {
    cleared = AccountDataClearer && AccountDataClearer(clearError);
    if (!AccountDataClearer) clearError = "account data clearer is missing";
  } catch (const std::exception& failure) {
    clearError = Kiln::DescribeError(failure);
  }
  if (!cleared) {
    error = clearError;
    return OwnershipResolution::ClearFailed;
  }
  // Binding comes after clearing. In the reverse order a failed clear would leave the old
  // account's data marked as the new account's. If this write fails instead, resolvedForHash is
  // not set, so the next Resolve reads the file again.
  return TryBind(currentHash, error) ? OwnershipResolution::ClearedOldAccount : OwnershipResolution::PersistFailed;
}

bool HostOwnership::ClearBinding(std::string& error) {
  bool deleted = HostAtomicFile::TryDelete(BindingPath(), error);
  // Runs even when the delete failed, so the next query reports what is really on disk instead of
  // a stale cache.
  ResetSession();
  return deleted;
}

void HostOwnership::SetBindingPathForChecks(const std::string& path) {
  bindingPathOverride = path;
  ResetSession();
}

// The cached record counts only as present or absent. The path override is left out because it
// survives a session reset and has its own registration below.
std::string HostOwnership::StaticStateText() {
  return Kiln::ResetStateText(cache.has_value(), loaded, static_cast<int>(cacheState), readDiagnostic, resolvedForHash,
                              snapshotAppliedThisSession, snapshotAppliedForHash);
}

void HostOwnership::ResetForChecks() {
  bindingPathOverride.clear();
  ResetSession();
}

// Sets loaded before anything can fail, so a corrupt result is cached too and the queries do not
// retry it; only Resolve or a session reset leads to another read.
void HostOwnership::Read() {
  cache.reset();
  cacheState = BindingFileState::Missing;
  readDiagnostic.clear();
  loaded = true;
  const std::string path = BindingPath();
  if (FileExists(path)) {
    Bytes bytes;
    std::string readError;
    if (!HostAtomicFile::TryRead(path, bytes, readError)) {
      cacheState = BindingFileState::Corrupt;
      readDiagnostic = "main binding is unreadable: " + readError;
      Kiln::Log::Error("[Velmora][SDK] account binding is unreadable: " + readError +
                       " (backupExists=" + (FileExists(HostAtomicFile::BackupPath(path)) ? "True" : "False") + ")");
      return;
    }
    BindingDto record;
    std::string parseError;
    if (!TryParse(TextOf(bytes), record, parseError)) {
      cacheState = BindingFileState::Corrupt;
      readDiagnostic = parseError;
      Kiln::Log::Error("[Velmora][SDK] account binding is corrupt: " + parseError);
      return;
    }
    cache = record;
    cacheState = BindingFileState::Valid;
    return;
  }
  // Treating this as Missing would let Resolve hand the save to whoever signs in next, although
  // the backup shows that a binding once existed.
  if (FileExists(HostAtomicFile::BackupPath(path))) {
    cacheState = BindingFileState::Corrupt;
    readDiagnostic = "main binding file is missing but backup exists";
    Kiln::Log::Error("[Velmora][SDK] account binding is ambiguous: " + readDiagnostic);
  }
}

bool HostOwnership::TryParse(const std::string& text, BindingDto& record, std::string& error) {
  error.clear();
  if (text.empty()) {
    error = "binding payload is empty";
    return false;
  }
  try {
    // Text that does not parse is a failed read (named like the journal's); parsed text that is not an
    // object yields no record.
    JsonValue root;
    std::string readError;
    if (!MiniJson::TryParse(text, root, readError)) {
      error = "FormatError: " + readError;
      return false;
    }
    BindingDto parsed;
    if (!RecordJson::OverwriteFrom(root, parsed)) {
      error = "binding payload is not an object";
      return false;
    }
    if (parsed.version != 1) {
      error = "unsupported binding version " + std::to_string(parsed.version);
      return false;
    }
    if (parsed.accountHash.empty()) {
      error = "binding has no account hash";
      return false;
    }
    record = std::move(parsed);
    return true;
  } catch (const std::exception& failure) {
    error = Kiln::DescribeError(failure);
    return false;
  }
}

// Success requires the file to be written, read back, parsed and found to hold the same hash. A
// failure after the write can leave the new file on disk, while the cache and resolvedForHash
// still hold their earlier values.
bool HostOwnership::TryBind(const std::string& accountHash, std::string& error) {
  BindingDto record;
  record.version = 1;
  record.accountHash = accountHash;
  record.boundAt = NowUnixMs();
  std::string json = RecordJson::Write(record);
  const std::string path = BindingPath();
  Bytes payload(json.begin(), json.end());
  if (!HostAtomicFile::TryWrite(path, payload, error)) {
    Kiln::Log::Error("[Velmora][SDK] account binding write failed: " + error);
    return false;
  }
  Bytes readBack;
  std::string readError;
  if (!HostAtomicFile::TryRead(path, readBack, readError)) {
    error = "binding read-back failed: " + readError;
    return false;
  }
  BindingDto verified;
  std::string parseError;
  if (!TryParse(TextOf(readBack), verified, parseError)) {
    error = "binding read-back is unreadable: " + parseError;
    return false;
  }
  if (verified.accountHash != accountHash) {
    error = "binding verify failed";
    return false;
  }
  // Session state changes only from here on, and it takes the record as read from disk, not the
  // one that was built above.
  cache = verified;
  loaded = true;
  cacheState = BindingFileState::Valid;
  readDiagnostic.clear();
  resolvedForHash = accountHash;
  return true;
}

KILN_STATIC_RESET("HostOwnership", Kiln::ResetScope::Session, &HostOwnership::UnloadStatic, &HostOwnership::StaticStateText)
// The binding file's path set for checks is a test injection: it outlives a reboot, and only tests reset it.
KILN_STATIC_RESET("HostOwnership path for checks", Kiln::ResetScope::Process, [] { HostOwnership::ResetForChecks(); },
                  [] { return Kiln::ResetStateText(HostOwnership::BindingPath()); })

}  // namespace Velmora::Sdk
