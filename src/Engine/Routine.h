#pragma once
// Timed routines as C++20 coroutines.
//
//   Kiln::Routine Blink(Lamp* lamp) {
//     while (true) {
//       lamp->Toggle();
//       co_await Kiln::WaitSeconds(0.5f);    // game time (affected by the time scale)
//     }
//   }
//   RoutineHandle h = component->StartRoutine(Blink(lamp));
//
// Waits: WaitSeconds (scaled game time), WaitRealtime (unscaled real time since start-up), NextFrame,
// WaitFrames, WaitUntil(predicate), WaitWhile(predicate), and `co_await OtherRoutine(...)`, which runs the
// other routine at once, inside this one, and continues when it ends (its error, if any, is rethrown here).
// Every wait suspends until at least the next frame, so a loop of satisfied waits never hangs a frame; waits
// are checked in the frame's routine phase (after Update, before LateUpdate).
//
// A routine ends when its body returns, when it is stopped (StopRoutine, StopAllRoutines), when its owner's
// object is deactivated or the owner is destroyed. Stopping destroys the coroutine frames at once (locals
// run their destructors), or, when the routine stops itself while running, at its next wait; nothing runs
// after a stop. A routine that throws logs the error and ends.
//
// Main thread only. A Routine value must be started (or awaited) to run; dropping it unstarted frees it.
// A lambda coroutine keeps its captures in the lambda object, not in the coroutine frame: keep such a lambda
// alive while its routine runs (or pass what it needs as parameters); `[&]{...}()` started inline dangles.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace Kiln {

class Component;
struct RoutineState;

// The promise of a Routine coroutine (engine internal).
struct RoutinePromise {
  class Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> handle) noexcept;
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }

  RoutineState* state = nullptr;
  std::coroutine_handle<> parent;
  std::exception_ptr error;
};

// A coroutine the engine runs over several frames. Move-only; owns its frame until started or awaited.
class [[nodiscard]] Routine {
 public:
  using promise_type = RoutinePromise;
  using Handle = std::coroutine_handle<RoutinePromise>;

  Routine() = default;
  explicit Routine(Handle h) : handle(h) {}
  Routine(Routine&& other) noexcept : handle(other.handle) { other.handle = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // True when this holds a coroutine.
  bool Valid() const { return static_cast<bool>(handle); }

  // Awaiting a routine runs it as a nested step of the awaiting one.
  struct Awaiter {
    Handle child;
    // An empty or already finished routine is not run (again): the await continues at once.
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();
  };
  Awaiter operator co_await() & noexcept { return Awaiter{handle}; }
  Awaiter operator co_await() && noexcept { return Awaiter{handle}; }

  // Gives up ownership of the frame (engine internal).
  Handle Release() {
    Handle h = handle;
    handle = {};
    return h;
  }

 private:
  Handle handle;
};

// Refers to a started routine; empty once it has ended. Copyable; does not keep the routine alive.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state(std::move(s)) {}
  // True while the routine has neither finished nor been stopped.
  bool IsRunning() const;
  // Forgets the routine (does not stop it).
  void Reset() { state.reset(); }

 private:
  friend class Routines;
  std::weak_ptr<RoutineState> state;
};

// What a suspended routine waits for (engine internal).
enum class WaitKind { None, Frames, GameSeconds, RealSeconds, Until, While };

// Base of the wait awaitables: records the wait on the routine and suspends.
struct WaitAwaiter {
  WaitKind kind = WaitKind::Frames;
  double amount = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle);
  void await_resume() const noexcept {}
};

// Waits until `seconds` of scaled game time have passed (at least one frame).
WaitAwaiter WaitSeconds(float seconds);
// Waits until `seconds` of unscaled real time since start-up have passed (at least one frame).
WaitAwaiter WaitRealtime(float seconds);
// Waits for the next frame.
WaitAwaiter NextFrame();
// Waits for `frames` frames (at least one).
WaitAwaiter WaitFrames(int frames);
// Waits until predicate() is true, checked once per frame from the next frame on.
WaitAwaiter WaitUntil(std::function<bool()> predicate);
// Waits while predicate() is true, checked once per frame from the next frame on.
WaitAwaiter WaitWhile(std::function<bool()> predicate);

// The scheduler of all routines (engine internal, plus Start for owner-less engine work).
class Routines {
 public:
  // Starts a routine; owner may be nullptr for engine-level work that is stopped only explicitly or by
  // ResetStatic. The routine runs at once up to its first wait.
  static RoutineHandle Start(Routine routine, Component* owner);
  // Stops one routine.
  static void Stop(const RoutineHandle& handle);
  // Stops every routine of owner.
  static void StopAll(Component* owner);
  // Resumes every routine whose wait is over (the frame's routine phase).
  static void ResumeDue();
  // Number of routines that have not ended (diagnostics and tests).
  static size_t RunningCount();
  // Stops and frees every routine (engine shutdown and tests).
  static void ResetStatic();
};

}  // namespace Kiln
