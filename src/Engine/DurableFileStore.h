#pragma once
// How the engine writes files that must survive a crash (the preference store). The engine only knows this
// interface; the game installs the crash-safe implementation at start-up (and tests install it in their
// fixture). Without one, a plain write-then-rename store is used.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Kiln {

class IDurableFileStore {
 public:
  virtual ~IDurableFileStore() = default;
  virtual bool TryWrite(const std::string& path, std::span<const uint8_t> bytes, std::string& error) = 0;
  // Reads path, falling back to a backup copy when the implementation keeps one.
  virtual bool TryReadWithBackup(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                                 bool& usedBackup) = 0;
  virtual bool TryDelete(const std::string& path, std::string& error) = 0;
};

// Called before each mkdir (sync false) and each directory sync (sync true) of CreateDirectoriesSynced with the
// directory concerned; a non-zero result fails that call with the result as errno. Tests inject faults with it.
using DirectoryStepHook = std::function<int(bool sync, const std::string& directory)>;

// Creates dir and any missing parents one level at a time, syncing the directory that receives each new one: a
// new directory's entry is only durable once its parent is synced, and without that a crash can lose the
// directory together with the first file committed inside it. True when dir exists afterwards; false with the
// reason otherwise.
bool CreateDirectoriesSynced(const std::string& dir, std::string& error, const DirectoryStepHook& hook = {});

class DurableFileStore {
 public:
  static IDurableFileStore& Current();
  // Installs the store the engine uses (nullptr restores the plain default).
  static void SetCurrent(std::shared_ptr<IDurableFileStore> store);
};

}  // namespace Kiln
