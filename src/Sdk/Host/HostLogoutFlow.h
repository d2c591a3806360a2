#pragma once
// Signing out leaves nothing of the account on the device: the SDK signs the player out, the session stops,
// the account's save (main and backup), its ownership binding and the captured account are cleared, and the
// game starts again — through the platform's restart when it offers one, else by an in-process reboot. When
// the clean-up fails the game stays behind the host error panel until a Retry clears it. The operation journal
// and the store catalog cache are kept. Main thread only.

#include <string>

namespace Velmora::Sdk {

class HostLogoutFlow {
 public:
  // A sign-out is in progress, or its clean-up is still owed.
  static bool IsRunning() { return running || cleanupPending; }
  // Starts the sign-out; does nothing while one is running.
  static void Begin();
  // The error panel's Retry: runs the owed clean-up again.
  static void RetryCleanup();

  // In-process restart and tests: idle again.
  static void UnloadStatic() {
    running = false;
    cleanupPending = false;
  }

 private:
  static bool TryCleanup(std::string& error);
  static void Complete();

  static inline bool running = false;
  static inline bool cleanupPending = false;
};

}  // namespace Velmora::Sdk
