#pragma once
// The one list of process-wide state. Every class that keeps state in statics registers how to put it back to
// its start values, next to the class, in its own .cpp:
//
//   KILN_STATIC_RESET("Tween", Kiln::ResetScope::Session, &Tween::UnloadStatic, &TweenResetState);
//
// The state function describes the class's observable static state as a short text; right after a reset it
// must read the same as at program start. A test runs the game headless, resets, and compares every entry.
//
// Scopes say who resets what:
//   Session — the game's services and the player's data in memory. The in-process reboot resets these (the
//             App keeps running), so after a logout nothing of one account reaches the next.
//   Process — hooks and platform state that outlive a reboot (the SDK's native side, the main-thread
//             dispatcher, the UI's screen and event state, test injections). Only tests reset these.
//   Engine  — the engine's own statics (objects, physics, routines, time, scenes, input, prefs). The App
//             resets them when it goes away.
// ResetAll() runs Session, then Process, then Engine: services first, so they let go of engine objects while
// the engine still holds them, and the engine last.
//
// Registration happens during static initialisation; resets run on the main thread only.

#include <sstream>
#include <string>
#include <vector>

namespace Kiln {

enum class ResetScope { Session, Process, Engine };

class StaticReset {
 public:
  using ResetFunction = void (*)();
  using StateFunction = std::string (*)();

  struct Entry {
    const char* name;
    ResetScope scope;
    ResetFunction reset;
    StateFunction state;
    // Lower runs first within a scope; equal orders run by name, so the order never depends on link order.
    int order;
  };

  // Adds an entry; returns true so a file-scope constant can hold the result (see KILN_STATIC_RESET).
  static bool Register(const char* name, ResetScope scope, ResetFunction reset, StateFunction state,
                       int order = 0);

  // Runs every reset of one scope. A reset that throws is skipped; returns how many completed.
  static int Reset(ResetScope scope);
  // Session, then Process, then Engine; returns how many resets completed.
  static int ResetAll();

  // Every registered entry in the order ResetAll runs them.
  static std::vector<Entry> Entries();
};

// Joins values into the short text a state function returns: "a|b|c".
template <typename... Values>
std::string ResetStateText(const Values&... values) {
  std::ostringstream out;
  const char* separator = "";
  ((out << separator << values, separator = "|"), ...);
  return out.str();
}

}  // namespace Kiln

#define KILN_STATIC_RESET_JOIN2(a, b) a##b
#define KILN_STATIC_RESET_JOIN(a, b) KILN_STATIC_RESET_JOIN2(a, b)
// Registers a reset at namespace scope: KILN_STATIC_RESET(name, scope, reset, state[, order]).
#define KILN_STATIC_RESET(...)                                                             \
  namespace {                                                                              \
  [[maybe_unused]] const bool KILN_STATIC_RESET_JOIN(kilnStaticReset, __LINE__) =         \
      ::Kiln::StaticReset::Register(__VA_ARGS__);                                          \
  }
