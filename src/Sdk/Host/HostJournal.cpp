#include "Sdk/Host/HostJournal.h"

#include <exception>
#include <fstream>

#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/RandomId.h"
#include "Base/RecordJson.h"
#include "Engine/Clock.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/PlayerPrefs.h"
#include "Save/Serializer.h"
#include "Engine/StaticReset.h"

namespace Velmora::Sdk {

// Recursive because TryUpsert, for example, holds it while TryPersist calls JournalPath, which
// locks it again. A plain mutex would deadlock there.
std::recursive_mutex HostJournal::Gate;

namespace {

// Null until the first load. A change replaces the pointer instead of editing the list, so a list
// handed out by Data keeps its members.
std::shared_ptr<HostJournalData> cache;
bool loaded = false;
std::string pathOverride;

std::shared_ptr<HostJournalData> NewJournal() { return std::make_shared<HostJournalData>(); }

std::string ReadError(const std::exception& failure) {
  return std::string(Kiln::ErrorTypeName(failure)) + ": " + failure.what();
}

// A journal read from text. A member "entries" that is not an array of objects is damage, not an empty
// journal: taking it as empty would silently drop operations that still wait for their grant.
bool TryReadJournalText(std::string_view text, HostJournalData& data, std::string& error) {
  JsonValue root;
  if (!MiniJson::TryParse(text, root, error)) {
    error = std::string("FormatError: ") + error;
    return false;
  }
  if (!root.IsObject()) {
    error = "journal payload is not an object";
    return false;
  }
  HostJournalData result;
  int32_t version = 0;
  // A missing or unusable version is not an error; the default of HostJournalData stays.
  if (JsonX::TryGetInt(JsonX::Get(&root, "version"), version)) result.version = version;
  const JsonValue* entries = JsonX::Get(&root, "entries");
  // An absent member counts as an empty journal, so {"version":2} parses with no entries.
  if (entries != nullptr) {
    if (!entries->IsArray()) {
      error = "FormatError: journal entries are not an array";
      return false;
    }
    for (const JsonValue& item : entries->Items()) {
      auto entry = std::make_shared<HostJournalEntry>();
      if (!RecordJson::OverwriteFrom(item, *entry)) {
        error = "FormatError: journal entry is not an object";
        return false;
      }
      result.entries.push_back(std::move(entry));
    }
  }
  // Assigned at the very end, so a failed parse leaves the caller's data as it was.
  data = std::move(result);
  return true;
}

// Saves the damaged bytes beside the journal, under a name such as journal.corrupt-1700000000000.
// This is best effort: if the file cannot be opened, loading carries on.
void WriteQuarantineCopy(const std::string& path, const Bytes& bytes) {
  const std::string target = path + ".corrupt-" + std::to_string(Kiln::WallClock::Current().UtcNowUnixMs());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::string HostJournal::JournalPath() {
  std::lock_guard<std::recursive_mutex> lock(Gate);
  return pathOverride.empty() ? Serializer::PathOf(DefaultFileName) : pathOverride;
}

// Null entries are skipped, and the comma depends on what was written, not on the index, so a
// skipped first entry leaves no stray comma.
std::string HostJournal::Encode(const HostJournalData& data) {
  std::string out = "{\"version\":" + std::to_string(data.version) + ",\"entries\":[";
  bool first = true;
  for (const HostJournalEntryPtr& entry : data.entries) {
    if (!entry) continue;
    if (!first) out += ',';
    first = false;
    out += RecordJson::Write(*entry);
  }
  out += "]}";
  return out;
}

bool HostJournal::TryParseJournal(std::span<const uint8_t> bytes, HostJournalData& data, std::string& error) {
  error.clear();
  if (bytes.empty()) {
    error = "journal payload is empty";
    return false;
  }
  try {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return TryReadJournalText(text, data, error);
  } catch (const std::exception& failure) {
    error = ReadError(failure);
    return false;
  }
}

bool HostJournal::TryParseJournalFile(const std::string& path, HostJournalData& data, std::string& error) {
  Bytes bytes;
  // The read error passes through unchanged; Load compares its text to tell a missing file from an
  // unreadable one.
  if (!HostAtomicFile::TryRead(path, bytes, error)) return false;
  return TryParseJournal(bytes, data, error);
}

bool HostJournal::TryReadBackupParsed(HostJournalData& data, std::string& error) {
  return TryParseJournalFile(HostAtomicFile::BackupPath(JournalPath()), data, error);
}

std::shared_ptr<const HostJournalData> HostJournal::Data() {
  std::lock_guard<std::recursive_mutex> lock(Gate);
  EnsureLoaded();
  return cache;
}

// Returns the cached entry itself, not a copy. Edits to it show at once to other holders but reach
// the file only with a later write.
HostJournalEntryPtr HostJournal::Find(const std::string& kind, const std::string& id) {
  if (kind.empty() || id.empty()) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Gate);
  EnsureLoaded();
  for (const HostJournalEntryPtr& entry : cache->entries) {
    if (entry && entry->kind == kind && entry->id == id) return entry;
  }
  return nullptr;
}

std::vector<HostJournalEntryPtr> HostJournal::All(const std::string& kind) {
  std::lock_guard<std::recursive_mutex> lock(Gate);
  EnsureLoaded();
  std::vector<HostJournalEntryPtr> result;
  for (const HostJournalEntryPtr& entry : cache->entries) {
    if (entry && entry->kind == kind) result.push_back(entry);
  }
  return result;
}

bool HostJournal::TryUpsert(const HostJournalEntryPtr& entry, std::string& error) {
  error.clear();
  if (!entry || entry->id.empty() || entry->kind.empty()) {
    error = "journal entry is incomplete";
    return false;
  }
  const int64_t now = Kiln::WallClock::Current().UtcNowUnixMs();
  // Zero means not yet stamped, so storing an entry again keeps its creation time and moves only
  // updatedAt.
  if (entry->createdAt == 0) entry->createdAt = now;
  entry->updatedAt = now;

  std::lock_guard<std::recursive_mutex> lock(Gate);
  EnsureLoaded();
  // The new list shares the entry pointers but is separate from the cached one, so a failed write
  // leaves the cached list unchanged.
  auto next = NewJournal();
  next->entries = cache->entries;
  bool replaced = false;
  for (HostJournalEntryPtr& existing : next->entries) {
    // Kind and id together form the key. A match is replaced in place, which keeps the journal's
    // order; a new entry goes to the end.
    if (existing && existing->kind == entry->kind && existing->id == entry->id) {
      existing = entry;
      replaced = true;
      break;
    }
  }
  if (!replaced) next->entries.push_back(entry);
  if (!TryPersist(next, error)) return false;
  cache = next;
  return true;
}

bool HostJournal::TryRemove(const std::string& kind, const std::string& id, std::string& error) {
  error.clear();
  if (kind.empty() || id.empty()) return true;
  std::lock_guard<std::recursive_mutex> lock(Gate);
  EnsureLoaded();
  auto next = NewJournal();
  for (const HostJournalEntryPtr& entry : cache->entries) {
    if (entry && entry->kind == kind && entry->id == id) continue;
    next->entries.push_back(entry);
  }
  // Equal sizes mean nothing matched, so removing an unknown entry succeeds without touching the
  // disk.
  if (next->entries.size() == cache->entries.size()) return true;
  if (!TryPersist(next, error)) return false;
  cache = next;
  return true;
}

// Each call draws a new id, so asking twice for the same code stores two entries instead of
// replacing the first. requestId is filled before the write, so rely on it only when the result is
// true.
bool HostJournal::TryMarkRedeemRequested(const std::string& accountHash, const std::string& codeHash,
                                         int32_t generation, std::string& requestId, std::string& error) {
  requestId.clear();
  try {
    requestId = NewRandomHexId();
  } catch (const std::exception& failure) {
    error = ReadError(failure);
    return false;
  }
  auto entry = std::make_shared<HostJournalEntry>();
  entry->id = requestId;
  entry->kind = "redeem_request";
  entry->accountHash = accountHash;
  entry->codeHash = codeHash;
  entry->generation = generation;
  entry->state = "requested";
  entry->toastShown = false;
  return TryUpsert(entry, error);
}

bool HostJournal::TryClearRedeemRequest(const std::string& requestId, std::string& error) {
  return TryRemove("redeem_request", requestId, error);
}

// Checks the size and readability of the text before writing, then reads the file back. The cache
// is left to the caller, which swaps it after a true result.
bool HostJournal::TryPersist(const std::shared_ptr<HostJournalData>& data, std::string& error) {
  try {
    const std::string text = Encode(*data);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (bytes.size() > MaxFileBytes) {
      error = "journal exceeds limit (" + std::to_string(bytes.size()) + " bytes)";
      Kiln::Log::Error("[Velmora][SDK] journal capacity exceeded; purchase/redeem blocked.");
      return false;
    }
    HostJournalData check;
    std::string parseError;
    // Runs the encoded text through the loader's own parser first, so text that could not be
    // loaded again does not replace the existing file.
    if (!TryParseJournal(bytes, check, parseError)) {
      error = "journal payload is not readable: " + parseError;
      Kiln::Log::Error("[Velmora][SDK] journal payload is not readable; write blocked.");
      return false;
    }
    const std::string path = JournalPath();
    if (!HostAtomicFile::TryWrite(path, bytes, error)) return false;
    HostJournalData readBack;
    std::string readError;
    // Problems found here only warn. The write has already succeeded, and returning false would
    // make the caller keep the old list while the file holds the new one.
    if (!TryParseJournalFile(path, readBack, readError)) {
      Kiln::Log::Warning("[Velmora][SDK] journal is committed but post-write verification failed: " + readError);
    } else if (readBack.entries.size() != data->entries.size()) {
      Kiln::Log::Warning("[Velmora][SDK] journal is committed but entry count differs after read-back.");
    }
    error.clear();
    return true;
  } catch (const std::exception& failure) {
    error = ReadError(failure);
    return false;
  }
}

void HostJournal::EnsureLoaded() {
  if (!loaded) Load();
}

void HostJournal::Load() {
  loaded = true;
  cache = NewJournal();
  const std::string path = JournalPath();

  Bytes mainBytes;
  std::string mainError;
  const bool mainRead = HostAtomicFile::TryRead(path, mainBytes, mainError);
  HostJournalData parsed;
  if (mainRead && TryParseJournal(mainBytes, parsed, mainError)) {
    parsed.version = 2;
    *cache = std::move(parsed);
    return;
  }

  HostJournalData backup;
  std::string backupError;
  const bool backupOk = TryReadBackupParsed(backup, backupError);
  if (mainRead) {
    if (backupOk) {
      backup.version = 2;
      *cache = std::move(backup);
      Kiln::Log::Warning("[Velmora][SDK] journal main file is unreadable; using .bak. " + mainError);
    } else {
      Kiln::Log::Error("[Velmora][SDK] journal is corrupted: " + mainError + " / " + backupError);
    }
    WriteQuarantineCopy(path, mainBytes);
    return;
  }
  if (backupOk) {
    backup.version = 2;
    *cache = std::move(backup);
    Kiln::Log::Warning("[Velmora][SDK] journal main file is missing; using .bak.");
    return;
  }
  if (mainError == "file not found" && backupError == "file not found") {
    MigrateLegacyPrefs();
    return;
  }
  Kiln::Log::Error("[Velmora][SDK] journal storage is unreadable (main=" + mainError + ", backup=" + backupError +
                   ")");
}

void HostJournal::MigrateLegacyPrefs() {
  try {
    const std::string legacy = Kiln::PlayerPrefs::GetString(LegacyPrefsKey, "");
    if (legacy.empty()) return;
    HostJournalData data;
    std::string error;
    if (!TryReadJournalText(legacy, data, error)) {
      // Valid JSON that is not an object is passed over without a log line; other parse failures
      // are logged.
      if (error != "journal payload is not an object") {
        Kiln::Log::Error("[Velmora][SDK] legacy journal is unreadable: FormatError");
      }
      return;
    }
    if (data.entries.empty()) return;
    auto next = NewJournal();
    next->entries = data.entries;
    // The key is deleted only after the file is written, so an interruption in between loses
    // nothing: the next load finds the file and skips migration. If the write fails, the entries
    // are served from memory and the key stays for another attempt.
    if (TryPersist(next, error)) {
      cache = next;
      Kiln::PlayerPrefs::DeleteKey(LegacyPrefsKey);
      Kiln::PlayerPrefs::Save(error);
    } else {
      *cache = std::move(data);
      Kiln::Log::Error("[Velmora][SDK] journal migration deferred: " + error);
    }
  } catch (const std::exception& failure) {
    Kiln::Log::Error(std::string("[Velmora][SDK] legacy journal is unreadable: ") + Kiln::ErrorTypeName(failure));
  }
}

// Drops the cache as well, so the next access loads from the new path instead of serving entries
// of the old one.
void HostJournal::SetPathForChecks(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(Gate);
  pathOverride = path;
  cache.reset();
  loaded = false;
}

void HostJournal::ResetForChecks() {
  std::lock_guard<std::recursive_mutex> lock(Gate);
  pathOverride.clear();
  cache.reset();
  loaded = false;
}

// Keeps the path override, unlike ResetForChecks, so the next access reads the same file again as
// after a restart.
void HostJournal::ResetCacheForChecks() {
  std::lock_guard<std::recursive_mutex> lock(Gate);
  cache.reset();
  loaded = false;
}

KILN_STATIC_RESET("HostJournal", Kiln::ResetScope::Session, &HostJournal::UnloadStatic, [] {
  std::lock_guard<std::recursive_mutex> lock(HostJournal::Gate);
  return Kiln::ResetStateText(cache != nullptr, loaded, pathOverride);
})

}  // namespace Velmora::Sdk
