// The queue is a plain deque behind one mutex that is held only to push or pop a single action. A blocking
// request shares its record (cancel flag, signal, error) with the queued wrapper through a shared pointer, so
// a caller that gave up waiting can return while the wrapper is still queued or even running.
#include "Sdk/Client/KilnMainThreadDispatcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Sdk/Client/DispatcherDriver.h"
#include "Engine/StaticReset.h"

namespace OrvaneSDK {
namespace {

// A signal that stays set once set, until the record is discarded.
class ManualResetSignal {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      set = true;
    }
    changed.notify_all();
  }

  // True when the signal was set within the time limit.
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [this] { return set; });
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

struct BlockingRequest {
  KilnMainThreadDispatcher::Action action;
  std::atomic<int> canceled{0};
  ManualResetSignal done;
  // Written by the main thread before done is set; read by the waiter only after it saw done.
  std::exception_ptr dispatchError;
};

std::mutex& QueueLock() {
  static std::mutex lock;
  return lock;
}

std::deque<KilnMainThreadDispatcher::Action>& Queue() {
  static std::deque<KilnMainThreadDispatcher::Action> queue;
  return queue;
}

std::atomic<std::thread::id> mainThreadId{};
// Other threads only ask whether a driver is held; the pointer is never followed off the main thread.
std::atomic<DispatcherDriver*> driver{nullptr};

// The held driver as the main thread sees it: empty once the engine freed its object.
Kiln::ObjectPtr<DispatcherDriver>& HeldDriver() {
  static Kiln::ObjectPtr<DispatcherDriver> held;
  return held;
}
std::atomic<int> snapshotTimeoutMs{KilnMainThreadDispatcher::MainThreadDispatchTimeoutMs};

std::string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "";
  }
}

bool TryTakeFirst(KilnMainThreadDispatcher::Action& action) {
  std::lock_guard<std::mutex> lock(QueueLock());
  if (Queue().empty()) return false;
  action = std::move(Queue().front());
  Queue().pop_front();
  return true;
}

}  // namespace

MainThreadDispatchError::MainThreadDispatchError(std::exception_ptr inner)
    : Kiln::Error("Kiln main-thread dispatch failed."), inner(std::move(inner)) {}

std::string MainThreadDispatchError::InnerMessage() const { return inner ? MessageOf(inner) : ""; }

bool KilnMainThreadDispatcher::InitializeOnMainThread() {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected{};
  if (!mainThreadId.compare_exchange_strong(expected, self) && expected != self) return false;
  if (HeldDriver().Get() == nullptr) {
    DispatcherDriver* found = DispatcherDriver::FindOrCreate();
    HeldDriver() = found;
    driver.store(found);
  }
  return true;
}

void KilnMainThreadDispatcher::EnsureExists() {
  if (!InitializeOnMainThread()) Kiln::Log::Error("[OrvaneSDK] dispatcher initialization requires Kiln main thread.");
}

void KilnMainThreadDispatcher::Enqueue(Action action) {
  if (!action) return;
  if (!IsReady()) {
    std::fputs(
        "[OrvaneSDK] dispatcher is not initialized; initialize OrvaneSdkKiln on Kiln main thread before "
        "callbacks.\n",
        stderr);
    return;
  }
  std::lock_guard<std::mutex> lock(QueueLock());
  Queue().push_back(std::move(action));
}

bool KilnMainThreadDispatcher::TryEnqueueBlocking(Action action, int timeoutMilliseconds) {
  if (!action) return true;
  if (IsMainThread()) {
    action();
    return true;
  }
  if (!IsReady()) throw Kiln::InvalidOperationError("OrvaneSDK dispatcher is not initialized on Kiln main thread.");

  auto request = std::make_shared<BlockingRequest>();
  request->action = std::move(action);
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    Queue().push_back([request] {
      // Read once, just before the action would start: a caller that gave up never has its work run later.
      if (request->canceled.load() == 1) {
        request->done.Set();
        return;
      }
      try {
        request->action();
      } catch (...) {
        request->dispatchError = std::current_exception();
      }
      request->done.Set();
    });
  }

  if (!request->done.WaitFor(std::chrono::milliseconds(std::max(timeoutMilliseconds, 0)))) {
    request->canceled.store(1);
    Kiln::Log::Warning("[OrvaneSDK] main-thread dispatch timed out after " + std::to_string(timeoutMilliseconds) +
                       "ms (the engine main loop is probably paused); the queued work is discarded on resume");
    return false;
  }
  // The waiter takes the error out of the shared record, so the error object's last owner is on this side and
  // the main thread, releasing its share of the record later, never destroys an error this thread still reads.
  std::exception_ptr error = std::move(request->dispatchError);
  request.reset();
  if (error) throw MainThreadDispatchError(std::move(error));
  return true;
}

void KilnMainThreadDispatcher::EnqueueBlocking(Action action) {
  (void)TryEnqueueBlocking(std::move(action), MainThreadDispatchTimeoutMs);
}

void KilnMainThreadDispatcher::Drain() {
  Action action;
  while (TryTakeFirst(action)) {
    try {
      action();
    } catch (const std::exception& e) {
      Kiln::Log::Error(std::string("[OrvaneSDK] dispatch error: ") + e.what());
    } catch (...) {
      Kiln::Log::Error("[OrvaneSDK] dispatch error: unknown error");
    }
    action = nullptr;
  }
}

bool KilnMainThreadDispatcher::IsMainThread() {
  const std::thread::id bound = mainThreadId.load();
  return bound != std::thread::id{} && bound == std::this_thread::get_id();
}

bool KilnMainThreadDispatcher::IsReady() {
  return mainThreadId.load() != std::thread::id{} && driver.load() != nullptr;
}

size_t KilnMainThreadDispatcher::PendingCount() {
  std::lock_guard<std::mutex> lock(QueueLock());
  return Queue().size();
}

int KilnMainThreadDispatcher::SnapshotTimeoutMs() { return snapshotTimeoutMs.load(); }

void KilnMainThreadDispatcher::SetSnapshotTimeoutMsForTests(int timeoutMilliseconds) {
  snapshotTimeoutMs.store(timeoutMilliseconds > 0 ? timeoutMilliseconds : MainThreadDispatchTimeoutMs);
}

void KilnMainThreadDispatcher::ResetForTests() {
  mainThreadId.store(std::thread::id{});
  driver.store(nullptr);
  HeldDriver() = nullptr;
  std::deque<Action> dropped;
  {
    std::lock_guard<std::mutex> lock(QueueLock());
    dropped.swap(Queue());
  }
}

void KilnMainThreadDispatcher::DriverDestroyed(DispatcherDriver* destroyed) {
  DispatcherDriver* expected = destroyed;
  if (driver.compare_exchange_strong(expected, nullptr)) HeldDriver() = nullptr;
}

KILN_STATIC_RESET("KilnMainThreadDispatcher", Kiln::ResetScope::Process, [] {
  KilnMainThreadDispatcher::ResetForTests();
  KilnMainThreadDispatcher::SetSnapshotTimeoutMsForTests(0);
}, [] { return Kiln::ResetStateText(KilnMainThreadDispatcher::IsReady(), KilnMainThreadDispatcher::PendingCount(), KilnMainThreadDispatcher::SnapshotTimeoutMs(), mainThreadId.load() == std::thread::id{}); }, 10)

}  // namespace OrvaneSDK
