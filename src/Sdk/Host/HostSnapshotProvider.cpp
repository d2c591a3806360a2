/*
 * Forwards the client's snapshot calls to the static HostSaveStore, remembering the session
 * generation at construction so that only applying, the call that changes the save, is tied to
 * that session.
 */
#include "Sdk/Host/HostSnapshotProvider.h"

#include "Engine/Errors.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/SdkHost.h"

namespace Velmora::Sdk {

HostSnapshotProvider::HostSnapshotProvider() : generation(SdkHost::Generation()) {}

std::string HostSnapshotProvider::BuildSnapshot() { return HostSaveStore::BuildSnapshot(); }

void HostSnapshotProvider::ApplySnapshot(const std::string& dataJson) {
  // Checked before the store is reached: a provider made in generation 4 throws once the
  // generation is 5.
  if (generation != SdkHost::Generation()) {
    throw Kiln::InvalidOperationError("Snapshot belongs to a previous SDK session.");
  }
  HostSaveStore::ApplySnapshot(dataJson);
}

std::string HostSnapshotProvider::MigrateSnapshot(const std::string& dataJson) {
  return HostSaveStore::MigrateSnapshot(dataJson);
}

bool HostSnapshotProvider::HasPersistableData(const std::string& dataJson) {
  return HostSaveStore::HasPersistableData(dataJson);
}

}  // namespace Velmora::Sdk
