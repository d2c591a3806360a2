#pragma once
// The base the game derives its cloud snapshot provider from. The SDK client runs every operation on the main
// thread (through the dispatcher), so implementations may touch game state freely. Errors raised here travel
// back to the native caller as a failed snapshot operation.

#include <string>

namespace OrvaneSDK {

class OrvaneSdkSnapshotProvider {
 public:
  virtual ~OrvaneSdkSnapshotProvider() = default;
  // The current local progress as snapshot JSON.
  virtual std::string BuildSnapshot() = 0;
  // Replaces local progress with the snapshot.
  virtual void ApplySnapshot(const std::string& dataJson) = 0;
  // Brings an older snapshot to the current form; the base returns it unchanged.
  virtual std::string MigrateSnapshot(const std::string& dataJson) { return dataJson; }
  // True when the snapshot holds progress worth keeping; the base says false.
  virtual bool HasPersistableData(const std::string& dataJson) {
    (void)dataJson;
    return false;
  }
};

}  // namespace OrvaneSDK
