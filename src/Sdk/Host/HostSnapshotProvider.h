#pragma once
// The snapshot provider the host session hands to the SDK client. It belongs to the session it was made in:
// build, migrate and judge always answer, but an apply that arrives after the session was stopped or
// replaced (a late callback of an earlier sign-in) is refused and changes nothing, so a snapshot meant for
// an earlier session, and so possibly another account, never reaches the save. Main thread (the client's
// snapshot proxy calls it through the main-thread dispatcher).

#include <cstdint>
#include <string>

#include "Sdk/Client/OrvaneSdkSnapshotProvider.h"

namespace Velmora::Sdk {

class HostSnapshotProvider final : public OrvaneSDK::OrvaneSdkSnapshotProvider {
 public:
  // Bound to the current host session generation.
  HostSnapshotProvider();

  std::string BuildSnapshot() override;
  // Raises "Snapshot belongs to a previous SDK session." when the session generation has moved on.
  void ApplySnapshot(const std::string& dataJson) override;
  std::string MigrateSnapshot(const std::string& dataJson) override;
  bool HasPersistableData(const std::string& dataJson) override;

  // The session generation the provider was made in.
  int32_t Generation() const { return generation; }

 private:
  const int32_t generation;
};

}  // namespace Velmora::Sdk
