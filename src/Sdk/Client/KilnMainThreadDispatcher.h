#pragma once
// Hands work from platform SDK threads to the engine's main thread, where all game state lives.
//
// Fire-and-forget work (SDK events, catalog answers) is queued with Enqueue; work whose result a native caller
// needs (cloud snapshot build and apply) is queued with TryEnqueueBlocking, which waits for the main thread with
// a time limit. A DispatcherDriver on a persistent scene object drains the queue once per frame.
//
// Threading: any thread may call Enqueue and TryEnqueueBlocking; InitializeOnMainThread, EnsureExists and Drain
// belong to the main thread. The queue lock is held only to add or take one action, never while an action runs
// or while a caller waits, so a blocking caller cannot deadlock against the drain.

#include <atomic>
#include <exception>
#include <functional>
#include <string>

#include "Engine/Errors.h"

namespace OrvaneSDK {

class DispatcherDriver;

// Raised by TryEnqueueBlocking when the queued action raised: "Kiln main-thread dispatch failed." with the
// action's own error kept as the inner error.
class MainThreadDispatchError : public Kiln::Error {
 public:
  explicit MainThreadDispatchError(std::exception_ptr inner);
  const char* TypeName() const noexcept override { return "MainThreadDispatchError"; }
  // The error the action raised.
  std::exception_ptr InnerError() const { return inner; }
  // The inner error's message ("" when it is not a std::exception).
  std::string InnerMessage() const;

 private:
  std::exception_ptr inner;
};

class KilnMainThreadDispatcher {
 public:
  using Action = std::function<void()>;

  // The limit for blocking snapshot work, in milliseconds.
  static constexpr int MainThreadDispatchTimeoutMs = 10000;

  // Binds the dispatcher to the calling thread and makes sure a driver exists (found in the loaded scenes or
  // created on a persistent object "OrvaneSdkDispatcher"). False, changing nothing, when another thread is
  // already bound. Calling it again on the bound thread is harmless. Main thread only.
  static bool InitializeOnMainThread();
  // InitializeOnMainThread, logging an error when it refuses.
  static void EnsureExists();

  // Queues action for the next drain and returns at once. A null action is ignored; without a driver or a
  // bound main thread the action is dropped with a line on standard error. Any thread.
  static void Enqueue(Action action);

  // Runs action on the main thread and waits at most timeoutMilliseconds for it. On the main thread itself the
  // action runs at once and its errors reach the caller unchanged. False when the wait ran out: the queued work
  // is then skipped when its turn comes (work already started runs to its end). Raises
  // InvalidOperationError when not bound, MainThreadDispatchError when the action raised. Any thread.
  static bool TryEnqueueBlocking(Action action, int timeoutMilliseconds);
  // TryEnqueueBlocking with MainThreadDispatchTimeoutMs, result ignored.
  static void EnqueueBlocking(Action action);

  // Runs queued actions in order until the queue is empty, including actions queued meanwhile; an action's
  // error is logged and the drain goes on. Called once per frame by the driver. Main thread only.
  static void Drain();

  // True when the calling thread is the bound main thread.
  static bool IsMainThread();
  // True when a main thread is bound and a driver is held.
  static bool IsReady();
  // Number of queued actions (diagnostics and tests).
  static size_t PendingCount();

  // The limit the snapshot proxy waits for main-thread work: MainThreadDispatchTimeoutMs unless a test set a
  // shorter one so that time-out paths stay fast.
  static int SnapshotTimeoutMs();
  // Sets the snapshot limit (milliseconds); 0 or less restores MainThreadDispatchTimeoutMs. Tests only.
  static void SetSnapshotTimeoutMsForTests(int timeoutMilliseconds);

  // Forgets the bound thread and driver and drops queued work. Tests only: the game never unbinds.
  static void ResetForTests();

 private:
  friend class DispatcherDriver;
  // The driver reports its own destruction so that Enqueue stops queueing work nobody drains.
  static void DriverDestroyed(DispatcherDriver* driver);
};

}  // namespace OrvaneSDK
