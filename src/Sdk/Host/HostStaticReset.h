#pragma once
// Makes an in-process reboot equal to a cold start: resets every piece of the game's process-wide state
// registered for the session (Kiln::StaticReset, scope Session) and destroys the framework's initializer
// object so the start-up sequence runs again when scene 0 loads.
//
// Main thread only.

namespace Velmora::Sdk {

class HostStaticReset {
 public:
  // The name every session service gives its static reset.
  static constexpr const char* UnloadMethodName = "UnloadStatic";

  // Calls every registered session reset; a failing one is skipped silently. Returns how many completed.
  static int ResetAll();
  // Takes the initializer from its static slot (or, when the slot is empty, the first initializer in the
  // running scene), clears the slot and destroys the initializer's object. True when one was found and
  // destroyed; a failure is logged and answers false.
  static bool ResetInitializer();
};

}  // namespace Velmora::Sdk
