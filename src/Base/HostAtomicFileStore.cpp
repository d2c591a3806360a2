/*
 * Forwards each call of the engine's file store interface unchanged to the static HostAtomicFile
 * functions, so results and error texts are theirs.
 */
#include "Base/HostAtomicFileStore.h"

#include <memory>

#include "Base/HostAtomicFile.h"

namespace Velmora::Sdk {

bool HostAtomicFileStore::TryWrite(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  return HostAtomicFile::TryWrite(path, bytes, error);
}

bool HostAtomicFileStore::TryReadWithBackup(const std::string& path, std::vector<uint8_t>& bytes,
                                            std::string& error, bool& usedBackup) {
  return HostAtomicFile::TryReadWithBackup(path, bytes, error, usedBackup);
}

bool HostAtomicFileStore::TryDelete(const std::string& path, std::string& error) {
  return HostAtomicFile::TryDelete(path, error);
}

// Calling this again hands over another instance, which behaves the same because the class has no
// fields.
void InstallHostAtomicFileStore() { Kiln::DurableFileStore::SetCurrent(std::make_shared<HostAtomicFileStore>()); }

}  // namespace Velmora::Sdk
