/*
 * Moves GlobalSave records between memory and named files under one data directory. Writing
 * encodes the whole record before the atomic file store is called; reading tries the main file,
 * then its backup, and reports which one served. The Try methods return a bool and an error text,
 * and the plain methods wrap them and log. Each file operation resolves its name through PathOf,
 * which takes the path mutex, so none of them may be called while that mutex is held.
 */
#include "Save/Serializer.h"

#include <filesystem>
#include <mutex>

#include "Engine/Application.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Save/SaveFileCodec.h"
#include "Base/HostAtomicFile.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

using Sdk::HostAtomicFile;

// Guards both path strings below. It is not recursive, so code holding it must not call a
// Serializer method that locks it again.
std::mutex& PathMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& CachedPath() {
  static std::string path;
  return path;
}
std::string& OverridePath() {
  static std::string path;
  return path;
}

std::string EngineDataPath();

// The error_code overload turns a failed check, such as a denied directory, into false instead of
// an exception.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool TryDecode(const Sdk::Bytes& bytes, GlobalSave& value, std::string& error) {
  return Serializer::TryDeserializeBytes(bytes, value, error);
}

}  // namespace

void Serializer::Init() {
  std::lock_guard<std::mutex> lock(PathMutex());
  CachedPath() = OverridePath().empty() ? EngineDataPath() : OverridePath();
}

// Returns a copy made under the lock, so a later SetPersistentDataPath cannot change the string a
// caller holds.
std::string Serializer::GetPersistentDataPath() {
  std::lock_guard<std::mutex> lock(PathMutex());
  if (CachedPath().empty()) CachedPath() = OverridePath().empty() ? EngineDataPath() : OverridePath();
  return CachedPath();
}

void Serializer::SetPersistentDataPath(const std::string& directory) {
  std::lock_guard<std::mutex> lock(PathMutex());
  OverridePath() = directory;
  CachedPath().clear();
}

std::string Serializer::PathOf(const std::string& fileName) {
  return (std::filesystem::path(GetPersistentDataPath()) / fileName).string();
}

bool Serializer::TryDeserialize(const std::string& fileName, GlobalSave& value, std::string& error, bool& usedBackup) {
  value = GlobalSave{};
  error.clear();
  usedBackup = false;
  std::string path = PathOf(fileName);
  std::string backup = HostAtomicFile::BackupPath(path);
  // A lone backup passes this check: the main read below then fails and control drops to the
  // backup-only path.
  if (!Exists(path) && !Exists(backup)) {
    error = "file not found";
    return false;
  }
  Sdk::Bytes bytes;
  std::string readError;
  if (HostAtomicFile::TryRead(path, bytes, readError)) {
    std::string decodeError;
    if (TryDecode(bytes, value, decodeError)) return true;
    error = "main file is unreadable: " + decodeError;
    Sdk::Bytes backupBytes;
    std::string backupReadError;
    // error keeps the main file's decode failure when the backup cannot be read.
    if (!HostAtomicFile::TryRead(backup, backupBytes, backupReadError)) return false;
    std::string backupDecodeError;
    if (TryDecode(backupBytes, value, backupDecodeError)) {
      usedBackup = true;
      return true;
    }
    error += " / backup is unreadable: " + backupDecodeError;
    return false;
  }
  Sdk::Bytes backupBytes;
  // Reached when the main file could not be read at all, so error carries the backup's read text.
  if (!HostAtomicFile::TryRead(backup, backupBytes, error)) return false;
  std::string decodeError;
  if (TryDecode(backupBytes, value, decodeError)) {
    usedBackup = true;
    return true;
  }
  error = "backup is unreadable: " + decodeError;
  return false;
}

bool Serializer::TryDeserializeBytes(std::span<const uint8_t> payload, GlobalSave& value, std::string& error) {
  error.clear();
  try {
    value = SaveFileCodec::Decode(payload);
    return true;
  } catch (const std::exception& failure) {
    // Decode throws before the assignment, so value still holds the caller's earlier record until
    // this clears it.
    value = GlobalSave{};
    error = Kiln::DescribeError(failure);
    return false;
  }
}

GlobalSave Serializer::Deserialize(const std::string& fileName, bool logIfFileNotExists) {
  GlobalSave value;
  std::string error;
  bool usedBackup = false;
  if (TryDeserialize(fileName, value, error, usedBackup)) return value;
  if (FileExistsAtPDP(fileName)) {
    Kiln::Log::Error("[Serializer] Failed to read \"" + fileName + "\": " + error);
  } else if (logIfFileNotExists) {
    Kiln::Log::Warning("File at path : \"" + PathOf(fileName) + "\" does not exist.");
  }
  return GlobalSave{};
}

bool Serializer::TrySerialize(const GlobalSave& record, const std::string& fileName, std::string& error) {
  error.clear();
  Sdk::Bytes bytes;
  try {
    bytes = SaveFileCodec::Encode(record);
  } catch (const std::exception& failure) {
    // Encode throws for a payload over 4 GiB; returning here leaves the stored file as it was.
    error = Kiln::DescribeError(failure);
    return false;
  }
  return HostAtomicFile::TryWrite(PathOf(fileName), &bytes, error);
}

void Serializer::Serialize(const GlobalSave& record, const std::string& fileName) {
  std::string error;
  if (!TrySerialize(record, fileName, error)) {
    Kiln::Log::Error("[Serializer] Failed to write \"" + fileName + "\": " + error);
  }
}

bool Serializer::FileExistsAtPDP(const std::string& fileName) { return Exists(PathOf(fileName)); }

bool Serializer::TryDeleteFileAtPDP(const std::string& fileName, std::string& error) {
  return HostAtomicFile::TryDelete(PathOf(fileName), error);
}

void Serializer::DeleteFileAtPDP(const std::string& fileName) {
  std::string error;
  if (!TryDeleteFileAtPDP(fileName, error)) {
    Kiln::Log::Error("[Serializer] Failed to delete \"" + fileName + "\": " + error);
  }
}

namespace {
std::string EngineDataPath() { return Kiln::Application::PersistentDataPath(); }
}  // namespace

// The reset lambda takes no lock because SetPersistentDataPath locks for itself; the state lambda
// reads the strings directly and must lock.
KILN_STATIC_RESET("Serializer path", Kiln::ResetScope::Process, [] { Serializer::SetPersistentDataPath(""); }, [] {
  std::lock_guard<std::mutex> lock(PathMutex());
  return Kiln::ResetStateText(OverridePath(), CachedPath());
})

}  // namespace Velmora
