#pragma once
// The native side's view of the game's snapshot provider. Each operation runs the provider on the main thread
// through the dispatcher, waits for it (at most the snapshot limit, 10 s) and returns its answer; on the main
// thread itself the provider runs directly. Failures are raised to the native caller as one-line errors:
// TimeoutError on a time-out, InvalidOperationError for an empty snapshot, MainThreadDispatchError carrying
// the provider's own error.

#include <memory>

#include "Sdk/Client/NativeHostSdk.h"

namespace OrvaneSDK {

class OrvaneSdkSnapshotProvider;

class SnapshotProxy final : public IKilnSnapshotProvider {
 public:
  // provider must not be null; the proxy shares its ownership.
  explicit SnapshotProxy(std::shared_ptr<OrvaneSdkSnapshotProvider> provider);

  // The provider's snapshot; raises on a blank one.
  std::string buildSnapshot() override;
  // The provider's migrated snapshot; raises on a blank one.
  std::string migrateSnapshot(const std::string& dataJson) override;
  // Builds the current snapshot and applies dataJson only when it equals expectedLocalJson exactly, both in one
  // main-thread step so no game code runs in between. True when applied.
  bool tryApplySnapshot(const std::string& expectedLocalJson, const std::string& dataJson) override;
  // Applies dataJson through the provider.
  void applySnapshot(const std::string& dataJson) override;
  // The provider's answer for dataJson.
  bool hasPersistableData(const std::string& dataJson) override;

 private:
  const std::shared_ptr<OrvaneSdkSnapshotProvider> provider;
};

}  // namespace OrvaneSDK
