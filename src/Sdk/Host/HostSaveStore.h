#pragma once
// The host layer's view of the local save. For now it holds the accessor of the host state record; the
// snapshot build and apply, key registration and rollback join it as the host store grows. Main thread only.

#include <memory>

namespace Velmora::Sdk {

class HostSdkSave;

class HostSaveStore {
 public:
  // The live host state record, migrated to the current layout, or nullptr when there is no loaded save or
  // the record cannot be had (logged as "[Velmora][SDK] host state save is unavailable: " + type name).
  static std::shared_ptr<HostSdkSave> State();
};

}  // namespace Velmora::Sdk
