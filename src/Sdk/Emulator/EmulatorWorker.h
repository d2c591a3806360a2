#pragma once
// The emulator's own thread: a queue of tasks, each due at a point in steady time, run one at a time in due
// order (tasks due at the same moment run in the order they were posted). It stands in for the platform
// SDK's background thread, so every callback the emulator makes runs here and never on the caller's thread.
//
// Threading: Post, Pause, Resume and the queries may be called from any thread, the worker included.
// Stop (and the destructor) must not be called from the worker thread itself; it drops every task that has
// not started, waits for a running task to return, and joins the thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Velmora::Sdk {

class EmulatorWorker {
 public:
  using Task = std::function<void()>;

  // The longest delay a task may have, in milliseconds (one day). Longer delays are cut to it, so that an
  // outsized number can never overflow the due time and make the task run at once.
  static constexpr int64_t MaxDelayMs = 24LL * 60 * 60 * 1000;

  EmulatorWorker();
  ~EmulatorWorker();
  EmulatorWorker(const EmulatorWorker&) = delete;
  EmulatorWorker& operator=(const EmulatorWorker&) = delete;

  // Queues task to run delayMs milliseconds from now (0 or less: as soon as the worker is free; at most
  // MaxDelayMs). Ignored after Stop. Returns the task's number for Cancel (0 when it was not queued).
  uint64_t Post(Task task, int64_t delayMs = 0);
  // Drops a queued task that has not started (a delayed one whose work was superseded), so that it neither
  // runs nor keeps the worker from being idle. A task already started, finished or unknown is left alone.
  void Cancel(uint64_t number);
  // While paused the worker starts no task; due times keep running, so overdue tasks run right after Resume.
  void Pause();
  // Ends a pause.
  void Resume();
  // True between Pause and Resume.
  bool IsPaused() const;
  // Drops all tasks that have not started, waits for the running one and joins. Idempotent.
  void Stop();
  // True when called on the worker thread.
  bool IsWorkerThread() const;
  // Number of queued tasks (delayed ones included) that have not started.
  size_t PendingCount() const;
  // Waits until no task is queued or running, up to timeoutMs of real time (at most MaxDelayMs); false on
  // time-out (a pause counts as not idle while tasks wait).
  bool WaitIdle(int64_t timeoutMs) const;

 private:
  struct Entry {
    std::chrono::steady_clock::time_point due;
    uint64_t sequence;
    Task task;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
  };

  void Run();

  mutable std::mutex mutex;
  mutable std::condition_variable wake;
  mutable std::condition_variable idle;
  std::vector<Entry> tasks;  // a heap by Later: the front is the next task due
  uint64_t nextSequence = 1;
  bool paused = false;
  bool stopping = false;
  bool running = false;
  std::thread thread;
  std::thread::id threadId;
};

}  // namespace Velmora::Sdk
