#include "Base/HostAtomicFile.h"

// POSIX form of the crash-safe write. The replace-with-backup step gives the previous main file the backup name
// as a second link, then renames temp -> main over it, followed by a sync of the directory (a rename is only
// durable once its directory is synced). The main name therefore always holds a complete file, and a crash
// leaves one of three states: nothing changed (plus a stray temporary file, and perhaps the previous main file
// already linked as the backup), or the new main file with the previous content as backup. Readers that never
// fall back to a backup (the account binding) are never left without their file. On a file system without
// hard links the step falls back to two renames (main -> backup, temp -> main), where a crash in between
// leaves no main file and the previous content as backup.
//
// Read-backs stream the file in chunks through a reused per-thread buffer and compare each chunk with the
// matching slice of the payload. That decides exactly what "equal length and equal SHA-256" decides, without
// hashing the payload and both read-backs: at 512 KB the three digests would cost more than the write itself.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "Engine/DurableFileStore.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Base/RandomId.h"
#include "Base/Sha256.h"
#include "Engine/StaticReset.h"

namespace Velmora::Sdk {

std::function<std::string(const std::string&)> HostAtomicFile::WriteFailureInjector;
std::function<std::string(const std::string&)> HostAtomicFile::ReplaceFailureInjector;
std::function<void(const std::string&)> HostAtomicFile::AfterCommitHook;
std::function<std::string(const std::string&)> HostAtomicFile::CommitFailureInjector;
std::function<HostAtomicFile::StepFault(HostAtomicFile::Step, const std::string&)> HostAtomicFile::StepInjector;

namespace {

constexpr size_t ReadChunkBytes = 256 * 1024;

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

[[noreturn]] void ThrowIo(const char* action, const std::string& path, int err) {
  throw Kiln::IoError(std::string(action) + " '" + path + "': " + ErrnoText(err));
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

using Step = HostAtomicFile::Step;

// The injected fault of a step (none outside tests).
HostAtomicFile::StepFault FaultAt(Step step, const std::string& path) {
  if (!HostAtomicFile::StepInjector) return {};
  return HostAtomicFile::StepInjector(step, path);
}

// Runs a system call unless an injected fault fails it first (errno set as the call would set it).
template <class Call>
int Checked(Step step, const std::string& path, Call&& call) {
  const int injected = FaultAt(step, path).error;
  if (injected != 0) {
    errno = injected;
    return -1;
  }
  return call();
}

// A file is present when something other than a directory exists at the path.
bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Closes a descriptor when it goes out of scope (failures of that late close are not reported).
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd(fd) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd; }
  // Closes now and reports the result (0, or -1 with errno set).
  int Close() {
    const int result = ::close(fd);
    fd = -1;
    return result;
  }

 private:
  int fd;
};

int OpenForRead(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads up to size bytes; returns the count (0 at the end) or raises IoError.
size_t ReadSome(int fd, uint8_t* buffer, size_t size, const std::string& path) {
  while (true) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) ThrowIo("cannot read", path, errno);
  }
}

std::string DirectoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

void SyncDirectory(const std::string& directory) {
  int raw;
  do {
    raw = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) ThrowIo("cannot open directory", directory, errno);
  FileDescriptor fd(raw);
  if (Checked(Step::SyncDirectory, directory, [&] { return ::fsync(fd.Get()); }) != 0 && errno != EINVAL) {
    ThrowIo("cannot sync directory", directory, errno);
  }
}

// Creates the missing directories of path's parent, each synced into its own parent.
void EnsureDirectory(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return;
  std::string error;
  const auto hook = [](bool sync, const std::string& dir) {
    return FaultAt(sync ? Step::SyncDirectory : Step::CreateDirectory, dir).error;
  };
  if (!Kiln::CreateDirectoriesSynced(parent.string(), error, hook)) throw Kiln::IoError(error);
}

// Creates the file (it must not exist yet), writes all bytes, syncs them to the device and closes it.
void WriteNewFile(const std::string& path, std::span<const uint8_t> bytes) {
  int raw;
  do {
    raw = Checked(Step::CreateFile, path, [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) ThrowIo("cannot create", path, errno);
  FileDescriptor fd(raw);
  size_t written = 0;
  while (written < bytes.size()) {
    const HostAtomicFile::StepFault fault = FaultAt(Step::Write, path);
    ssize_t n;
    if (fault.error != 0) {
      errno = fault.error;
      n = -1;
    } else {
      n = ::write(fd.Get(), bytes.data() + written, std::min(bytes.size() - written, fault.maxBytes));
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo("cannot write", path, errno);
    }
    written += static_cast<size_t>(n);
  }
  if (Checked(Step::SyncFile, path, [&] { return ::fsync(fd.Get()); }) != 0) ThrowIo("cannot sync", path, errno);
  const int closeFault = FaultAt(Step::CloseFile, path).error;
  if (fd.Close() != 0) ThrowIo("cannot close", path, errno);
  if (closeFault != 0) ThrowIo("cannot close", path, closeFault);
}

void SafeDelete(const std::string& path) noexcept { ::unlink(path.c_str()); }

// Opens an existing file for reading and reads its metadata. False when there is no such file (a directory
// counts as none); other failures raise IoError.
bool OpenExisting(const std::string& path, std::optional<FileDescriptor>& fd, struct stat& info) {
  const int raw = OpenForRead(path);
  if (raw < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    ThrowIo("cannot open", path, errno);
  }
  fd.emplace(raw);
  if (::fstat(fd->Get(), &info) != 0) ThrowIo("cannot stat", path, errno);
  return !S_ISDIR(info.st_mode);
}

// Compares a file with the expected payload; the error texts are the ones callers see after "verify ... failed".
bool VerifyFile(const std::string& path, std::span<const uint8_t> expected, std::string& error) {
  error.clear();
  try {
    std::optional<FileDescriptor> fd;
    struct stat info {};
    if (!OpenExisting(path, fd, info)) {
      error = "file not found";
      return false;
    }
    const size_t expectedSize = expected.size();
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) != expectedSize) {
      error = "length mismatch (" + std::to_string(info.st_size) + " != " + std::to_string(expectedSize) + ")";
      return false;
    }
    thread_local std::vector<uint8_t> buffer(ReadChunkBytes);
    size_t total = 0;
    bool same = true;
    while (true) {
      const size_t n = ReadSome(fd->Get(), buffer.data(), buffer.size(), path);
      if (n == 0) break;
      if (same && (total + n > expectedSize || std::memcmp(buffer.data(), expected.data() + total, n) != 0)) {
        same = false;
      }
      total += n;
    }
    if (total != expectedSize) {
      error = "length mismatch (" + std::to_string(total) + " != " + std::to_string(expectedSize) + ")";
      return false;
    }
    if (!same) {
      error = "hash mismatch";
      return false;
    }
    return true;
  } catch (const std::exception& failure) {
    error = Kiln::ErrorTypeName(failure);
    return false;
  } catch (...) {
    error = "Exception";
    return false;
  }
}

bool MainHasPayload(const std::string& path, std::span<const uint8_t> expected) {
  std::string ignored;
  return VerifyFile(path, expected, ignored);
}

// Gives tests a way to see the after-the-fact failure report of a replace or move.
void ConsultCommitFailureInjector(const std::string& path) {
  if (!HostAtomicFile::CommitFailureInjector) return;
  const std::string text = HostAtomicFile::CommitFailureInjector(path);
  if (!text.empty()) throw Kiln::IoError(text);
}

// Makes the main file also reachable as the backup (the old backup removed first); false when this file
// system has no hard links, so the caller moves the main file instead.
bool LinkAsBackup(const std::string& path, const std::string& backup) {
  if (Checked(Step::Link, backup, [&] { return ::unlink(backup.c_str()); }) != 0 && errno != ENOENT) {
    ThrowIo("cannot remove old backup", backup, errno);
  }
  if (Checked(Step::Link, backup, [&] { return ::link(path.c_str(), backup.c_str()); }) == 0) return true;
  if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) return false;
  ThrowIo("cannot keep main file as backup", path, errno);
}

// The previous main file becomes the backup, temp replaces main, then the directory sync. In the fallback of
// two renames, a failed second rename undoes the first so the main file is back where it was.
void ReplaceWithBackup(const std::string& temp, const std::string& path, const std::string& backup) {
  if (LinkAsBackup(path, backup)) {
    if (Checked(Step::Rename, path, [&] { return ::rename(temp.c_str(), path.c_str()); }) != 0) {
      ThrowIo("cannot move temporary file to", path, errno);
    }
  } else {
    if (Checked(Step::Rename, backup, [&] { return ::rename(path.c_str(), backup.c_str()); }) != 0) {
      ThrowIo("cannot move main file to backup", path, errno);
    }
    if (Checked(Step::Rename, path, [&] { return ::rename(temp.c_str(), path.c_str()); }) != 0) {
      const int err = errno;
      ::rename(backup.c_str(), path.c_str());
      ThrowIo("cannot move temporary file to", path, err);
    }
  }
  SyncDirectory(DirectoryOf(path));
  ConsultCommitFailureInjector(path);
}

void MoveIntoPlace(const std::string& temp, const std::string& path) {
  if (Checked(Step::Rename, path, [&] { return ::rename(temp.c_str(), path.c_str()); }) != 0) {
    ThrowIo("cannot move temporary file to", path, errno);
  }
  SyncDirectory(DirectoryOf(path));
  ConsultCommitFailureInjector(path);
}

void RunAfterCommitHook(const std::string& path) {
  if (!HostAtomicFile::AfterCommitHook) return;
  try {
    HostAtomicFile::AfterCommitHook(path);
  } catch (const std::exception& failure) {
    Kiln::Log::Warning(std::string("[Velmora][SDK] after-commit hook failed: ") + Kiln::ErrorTypeName(failure));
  } catch (...) {
    Kiln::Log::Warning("[Velmora][SDK] after-commit hook failed: Exception");
  }
}

bool ReadWholeFile(const std::string& path, Bytes& payload, std::string& error) {
  payload.clear();
  error.clear();
  try {
    std::optional<FileDescriptor> fd;
    struct stat info {};
    if (!OpenExisting(path, fd, info)) {
      error = "file not found";
      return false;
    }
    Bytes bytes;
    size_t capacity = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 4096;
    bytes.resize(capacity);
    size_t total = 0;
    while (true) {
      if (total == bytes.size()) bytes.resize(bytes.size() * 2);
      const size_t n = ReadSome(fd->Get(), bytes.data() + total, bytes.size() - total, path);
      if (n == 0) break;
      total += n;
    }
    bytes.resize(total);
    payload = std::move(bytes);
    return true;
  } catch (const std::exception& failure) {
    payload.clear();
    error = Kiln::DescribeError(failure);
    return false;
  } catch (...) {
    payload.clear();
    error = "Exception: unknown failure";
    return false;
  }
}

}  // namespace

std::string HostAtomicFile::BackupPath(const std::string& path) { return path + ".bak"; }

bool HostAtomicFile::TryWrite(const std::string& path, const Bytes* payload, std::string& error) {
  error.clear();
  if (path.empty()) {
    error = "path is empty";
    return false;
  }
  if (payload == nullptr) {
    error = "payload is null";
    return false;
  }
  return TryWrite(path, std::span<const uint8_t>(*payload), error);
}

bool HostAtomicFile::TryWrite(const std::string& path, std::span<const uint8_t> payload, std::string& error) {
  error.clear();
  if (path.empty()) {
    error = "path is empty";
    return false;
  }
  std::string temp;
  try {
    temp = path + ".tmp-" + NewRandomHexId();
    const std::string backup = BackupPath(path);
    const std::span<const uint8_t> expected = payload;

    EnsureDirectory(path);
    WriteNewFile(temp, payload);

    if (WriteFailureInjector) {
      const std::string injected = WriteFailureInjector(temp);
      if (!injected.empty()) {
        error = "injected: " + injected;
        SafeDelete(temp);
        return false;
      }
    }

    std::string verifyError;
    if (!VerifyFile(temp, expected, verifyError)) {
      error = "verify temp failed: " + verifyError;
      SafeDelete(temp);
      return false;
    }

    if (FileExists(path)) {
      if (ReplaceFailureInjector) {
        const std::string injected = ReplaceFailureInjector(temp);
        if (!injected.empty()) {
          error = "replace injected failure: " + injected;
          SafeDelete(temp);
          return false;
        }
      }
      try {
        ReplaceWithBackup(temp, path, backup);
      } catch (const std::exception& failure) {
        const std::string typeName = Kiln::ErrorTypeName(failure);
        if (MainHasPayload(path, expected)) {
          Kiln::Log::Warning("[Velmora][SDK] atomic replace reported " + typeName +
                             " but the new payload is already committed; treated as committed.");
          SafeDelete(temp);
        } else {
          const bool backupHasNewPayload = MainHasPayload(backup, expected);
          error = "atomic replace failed: " + typeName + ": " + failure.what();
          Kiln::Log::Warning(
              std::string("[Velmora][SDK] atomic replace failed; original file is preserved, no fallback is used. "
                          "backupHasNewPayload=") +
              BoolText(backupHasNewPayload));
          SafeDelete(temp);
          return false;
        }
      }
    } else {
      try {
        MoveIntoPlace(temp, path);
      } catch (const std::exception& failure) {
        const std::string typeName = Kiln::ErrorTypeName(failure);
        if (MainHasPayload(path, expected)) {
          Kiln::Log::Warning("[Velmora][SDK] atomic move reported " + typeName +
                             " but the new payload is already committed; treated as committed.");
          SafeDelete(temp);
        } else {
          error = "atomic move failed: " + typeName + ": " + failure.what();
          SafeDelete(temp);
          return false;
        }
      }
    }

    RunAfterCommitHook(path);

    if (!VerifyFile(path, expected, verifyError)) {
      const bool backupHasPayload = MainHasPayload(backup, expected);
      Kiln::Log::Warning("[Velmora][SDK] write is committed but post-commit read-back failed: " + verifyError +
                         " (backupHasPayload=" + BoolText(backupHasPayload) + ")");
    }
    return true;
  } catch (const std::exception& failure) {
    error = Kiln::DescribeError(failure);
  } catch (...) {
    error = "Exception: unknown failure";
  }
  if (!temp.empty()) SafeDelete(temp);
  return false;
}

bool HostAtomicFile::TryRead(const std::string& path, Bytes& payload, std::string& error) {
  return ReadWholeFile(path, payload, error);
}

bool HostAtomicFile::TryReadWithBackup(const std::string& path, Bytes& payload, std::string& error,
                                       bool& usedBackup) {
  usedBackup = false;
  if (TryRead(path, payload, error)) return true;
  if (TryRead(BackupPath(path), payload, error)) {
    usedBackup = true;
    return true;
  }
  return false;
}

bool HostAtomicFile::TryDelete(const std::string& path, std::string& error) {
  error.clear();
  // An empty path names no file; without this check its backup path would be ".bak" in the working directory.
  if (path.empty()) {
    error = "path is empty";
    return false;
  }
  try {
    const std::string backup = BackupPath(path);
    if (FileExists(backup) && ::unlink(backup.c_str()) != 0 && errno != ENOENT) {
      ThrowIo("cannot delete", backup, errno);
    }
    if (FileExists(path) && ::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowIo("cannot delete", path, errno);
    if (FileExists(path)) {
      error = "main file still exists after delete";
      return false;
    }
    if (FileExists(backup)) {
      error = "backup file still exists after delete";
      return false;
    }
    return true;
  } catch (const std::exception& failure) {
    error = Kiln::DescribeError(failure);
  } catch (...) {
    error = "Exception: unknown failure";
  }
  return false;
}

bool HostAtomicFile::BytesEqual(const Bytes* a, const Bytes* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a->size() != b->size()) return false;
  if (a == b) return true;
  return Sha256::Hash(*a) == Sha256::Hash(*b);
}

KILN_STATIC_RESET("HostAtomicFile hooks", Kiln::ResetScope::Process, [] {
  HostAtomicFile::WriteFailureInjector = nullptr;
  HostAtomicFile::ReplaceFailureInjector = nullptr;
  HostAtomicFile::AfterCommitHook = nullptr;
  HostAtomicFile::CommitFailureInjector = nullptr;
  HostAtomicFile::StepInjector = nullptr;
}, [] {
  return Kiln::ResetStateText(static_cast<bool>(HostAtomicFile::WriteFailureInjector), static_cast<bool>(HostAtomicFile::ReplaceFailureInjector),
                              static_cast<bool>(HostAtomicFile::AfterCommitHook), static_cast<bool>(HostAtomicFile::CommitFailureInjector),
                              static_cast<bool>(HostAtomicFile::StepInjector));
})

}  // namespace Velmora::Sdk
