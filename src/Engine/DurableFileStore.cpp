/*
 * Replaces files through a flushed temporary file and a rename, and creates missing directories
 * with each new entry synced into its parent. Callers reach a store through
 * DurableFileStore::Current, which returns the installed one or, when there is none, the plain
 * store defined here. Failures come back as false plus a text built from errno, so the order of
 * calls around each failure matters.
 */
#include "Engine/DurableFileStore.h"
#include "Engine/StaticReset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace Kiln {
namespace {

// Reads errno, so call it before any cleanup such as close or unlink, which may overwrite the
// value.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

// Write to a temporary file, flush it to disk, rename it over the target, then flush the directory so the
// rename itself survives a power cut. Readers see the old file or the new one, never a mix.
class PlainDurableFileStore final : public IDurableFileStore {
 public:
  bool TryWrite(const std::string& path, std::span<const uint8_t> bytes, std::string& error) override {
    std::filesystem::path target(path);
    if (target.has_parent_path() && !CreateDirectoriesSynced(target.parent_path().string(), error)) return false;
    // The temporary file sits beside the target because rename cannot cross filesystems. The
    // process id keeps two processes writing the same path from sharing one temporary file.
    std::string temp = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = ErrnoText("cannot create", temp);
      return false;
    }
    size_t written = 0;
    // write may take fewer bytes than asked: if 6 of 10 are accepted, written becomes 6 and the
    // next call offers the remaining 4.
    while (written < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0) {
        // A signal interrupted the call before anything was written, so the same range is tried
        // again.
        if (errno == EINTR) continue;
        error = ErrnoText("cannot write", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
      }
      written += static_cast<size_t>(n);
    }
    // The contents must be on disk before the rename, or a crash could leave the final name
    // pointing at incomplete data.
    if (::fsync(fd) != 0) {
      error = ErrnoText("cannot flush", temp);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      error = ErrnoText("cannot replace", path);
      ::unlink(temp.c_str());
      return false;
    }
    std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
    return true;
  }

  bool TryReadWithBackup(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                         bool& usedBackup) override {
    // This store keeps no backup copy, so the flag stays false on every path.
    usedBackup = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = ErrnoText("cannot open", path);
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      error = "cannot read \"" + path + "\"";
      return false;
    }
    return true;
  }

  bool TryDelete(const std::string& path, std::string& error) override {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a missing file is already deleted
    if (ec) {
      error = "cannot delete \"" + path + "\": " + ec.message();
      return false;
    }
    return true;
  }
};

std::mutex storeMutex;
std::shared_ptr<IDurableFileStore> installed;

IDurableFileStore& Plain() {
  static PlainDurableFileStore plain;
  return plain;
}

}  // namespace

bool CreateDirectoriesSynced(const std::string& dir, std::string& error, const DirectoryStepHook& hook) {
  std::error_code ec;
  if (dir.empty() || std::filesystem::is_directory(dir, ec)) return true;
  std::vector<std::filesystem::path> missing;
  // Walks up to the nearest existing ancestor, collecting missing levels deepest first. For a/b/c
  // where only a exists, missing becomes a/b/c, a/b.
  for (std::filesystem::path level = dir; !level.empty() && !std::filesystem::is_directory(level, ec);
       level = level.parent_path()) {
    missing.push_back(level);
    // A root path is its own parent, so the walk would otherwise never end if the root did not
    // test as a directory.
    if (level == level.parent_path()) break;
  }
  // Runs the real call unless the hook returns non-zero; then the call is skipped and looks like a
  // failure with that errno.
  auto step = [&](bool sync, const std::string& path, auto&& call) {
    const int injected = hook ? hook(sync, path) : 0;
    if (injected == 0) return call();
    errno = injected;
    return -1;
  };
  // Reversed so that parents are made before their children.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const std::string level = it->string();
    // EEXIST is accepted because another process may have created the level since the walk above.
    if (step(false, level, [&] { return ::mkdir(level.c_str(), 0777); }) != 0 && errno != EEXIST) {
      error = ErrnoText("cannot create directory", level);
      return false;
    }
    const std::string parent = it->has_parent_path() ? it->parent_path().string() : std::string(".");
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = ErrnoText("cannot open directory", parent);
      return false;
    }
    const int synced = step(true, parent, [&] { return ::fsync(fd); });
    // Saved at once because close may change errno before it is examined.
    const int syncErrno = errno;
    ::close(fd);
    // EINVAL from fsync means this descriptor does not support syncing, so it does not count as a
    // failure.
    if (synced != 0 && syncErrno != EINVAL) {
      errno = syncErrno;
      error = ErrnoText("cannot sync directory", parent);
      return false;
    }
  }
  return true;
}

IDurableFileStore& DurableFileStore::Current() {
  std::lock_guard<std::mutex> lock(storeMutex);
  return installed ? *installed : Plain();
}

void DurableFileStore::SetCurrent(std::shared_ptr<IDurableFileStore> store) {
  std::lock_guard<std::mutex> lock(storeMutex);
  installed = std::move(store);
}

// Dropping the installed store makes Current fall back to the plain one.
KILN_STATIC_RESET("DurableFileStore", ResetScope::Process, [] { DurableFileStore::SetCurrent(nullptr); }, [] {
  std::lock_guard<std::mutex> lock(storeMutex);
  return ResetStateText(installed != nullptr);
})

}  // namespace Kiln
