#pragma once
// The host component: boots the SDK session for the game and keeps the three process-wide session values the
// rest of the game reads. The boot is the only writer of those values; every other piece of code only reads
// them.
//
// Readers follow one rule: record Generation() when an operation starts and drop its result (or refuse to
// apply it) when the value has changed by the time the result arrives. Online features check IsReady().
//
// Threading: main thread only; the values are plain statics.

#include <cstdint>

#include "Engine/Component.h"

namespace Velmora::Sdk {

class SdkHost : public Kiln::Component {
 public:
  // The one host component, or nullptr. Set when it is created (a second component destroys its own object
  // and leaves this alone), cleared when that component is destroyed.
  static SdkHost* Instance() { return instance; }
  // The session generation: +1 at every boot start and +1 at every session stop.
  static int32_t Generation() { return generation; }
  // True while the session is up and the game has been (or is being) released; false again at every boot
  // start and session stop.
  static bool IsReady() { return isReady; }

  // Puts the three values back to their initial state (no instance, generation 0, not ready). For the static
  // reset of an in-process reboot and for tests; the live component, if any, is not destroyed.
  static void UnloadStatic();
  // Sets the generation and the ready flag directly, so that readers can be tested against a session that is
  // up, stopped or replaced without running a boot. Tests only.
  static void SetSessionForTests(int32_t generationValue, bool ready) {
    generation = generationValue;
    isReady = ready;
  }

 protected:
  // Boot start: a new generation whose session is not ready yet.
  static void MarkBootStarted();
  // Start-up finished: online features may be used from now on.
  static void MarkReady();
  // Session stop: not ready, and work of the stopped session is dropped.
  static void MarkSessionStopped();

 private:
  static inline SdkHost* instance = nullptr;
  static inline int32_t generation = 0;
  static inline bool isReady = false;
};

}  // namespace Velmora::Sdk
