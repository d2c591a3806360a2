#pragma once
// Crash-safe file writes: the new content goes to a fresh temporary file, is synced and read back, and only
// then replaces the main file in one step while the previous main file becomes "<path>.bak". The main path
// holds a complete file at every moment (where the file system has hard links). Readers can fall back to the
// backup. None of the operations raises; failures come back as a bool and an error text.
//
// Threading: no locking inside. Each caller serialises its own writes to one path; distinct paths may be
// written concurrently. The hooks are process-wide and meant for tests only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Velmora::Sdk {

using Bytes = std::vector<uint8_t>;

class HostAtomicFile {
 public:
  // Given the temporary path; a non-empty result makes the write fail after the temporary file is written.
  static std::function<std::string(const std::string& tempPath)> WriteFailureInjector;
  // Given the temporary path; consulted only when the main file exists; a non-empty result fails the write
  // just before the replace.
  static std::function<std::string(const std::string& tempPath)> ReplaceFailureInjector;
  // Given the main path; runs after the new content is in place. Failures are logged and ignored.
  static std::function<void(const std::string& mainPath)> AfterCommitHook;
  // Tests only. Given the main path; consulted right after the replace or move has put the new content in
  // place. A non-empty result makes that step report an IoError with the text, as a file system may report a
  // failure after the fact (for example when syncing the directory fails).
  static std::function<std::string(const std::string& mainPath)> CommitFailureInjector;

  // The system calls of a write, in the order they happen. Link is the removal of the old backup and the
  // second name the previous main file gets as the new backup.
  enum class Step { CreateDirectory, SyncDirectory, CreateFile, Write, SyncFile, CloseFile, Link, Rename };
  // What a step injector makes of one call: error != 0 fails it with that errno value; maxBytes caps how much
  // one Write call takes (a short write, as a filling disk gives).
  struct StepFault {
    int error = 0;
    size_t maxBytes = SIZE_MAX;
  };
  // Tests only. Given each step and the path it works on (a directory for the directory steps, the target
  // for Rename) right before the call; lets crash tests fail any call the way a full or broken disk does.
  static std::function<StepFault(Step step, const std::string& path)> StepInjector;

  // path + ".bak".
  static std::string BackupPath(const std::string& path);

  // Writes payload to path atomically. A null payload fails with "payload is null".
  static bool TryWrite(const std::string& path, const Bytes* payload, std::string& error);
  // The same for bytes that are always present.
  static bool TryWrite(const std::string& path, std::span<const uint8_t> payload, std::string& error);

  // Reads the whole file; "file not found" when it does not exist.
  static bool TryRead(const std::string& path, Bytes& payload, std::string& error);
  // Reads path, or its backup when path cannot be read (usedBackup = true). Both failing gives the backup's error.
  static bool TryReadWithBackup(const std::string& path, Bytes& payload, std::string& error, bool& usedBackup);
  // Deletes backup then main, then checks that neither remains. True also when neither existed. An empty path
  // fails with "path is empty" and deletes nothing.
  static bool TryDelete(const std::string& path, std::string& error);

  // Equal lengths and equal SHA-256 digests; a null payload is never equal.
  static bool BytesEqual(const Bytes* a, const Bytes* b);
};

}  // namespace Velmora::Sdk
