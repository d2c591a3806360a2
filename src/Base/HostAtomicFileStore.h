#pragma once
// The engine's durable file store backed by HostAtomicFile, so every file the engine must keep whole (the
// preference store) gets the temporary file, read-back, backup and fall-back of the host layer. Stateless;
// any thread, with the same rule as HostAtomicFile: callers serialise writes to one path.

#include "Engine/DurableFileStore.h"

namespace Velmora::Sdk {

class HostAtomicFileStore final : public Kiln::IDurableFileStore {
 public:
  // HostAtomicFile::TryWrite.
  bool TryWrite(const std::string& path, std::span<const uint8_t> bytes, std::string& error) override;
  // HostAtomicFile::TryReadWithBackup.
  bool TryReadWithBackup(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                         bool& usedBackup) override;
  // HostAtomicFile::TryDelete (the backup goes too).
  bool TryDelete(const std::string& path, std::string& error) override;
};

// Makes a HostAtomicFileStore the engine's current durable file store. Called by the app and by test fixtures
// at start-up, before anything is written.
void InstallHostAtomicFileStore();

}  // namespace Velmora::Sdk
