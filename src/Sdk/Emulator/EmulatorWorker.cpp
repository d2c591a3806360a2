/*
 * Feeds one thread from a priority queue, with a single mutex guarding the queue and its flags.
 * Post adds entries and signals wake; Run sleeps on wake until the earliest entry is due, then
 * executes it with the mutex released, so a task may itself call Post. WaitIdle sleeps on idle,
 * which Run signals when the queue is empty. Stop is final, since nothing resets its flag.
 */
#include "Sdk/Emulator/EmulatorWorker.h"

#include <algorithm>
#include <cassert>

#include "Engine/Log.h"

namespace Velmora::Sdk {

EmulatorWorker::EmulatorWorker() {
  // Run locks this mutex first, so the new thread cannot start a task before threadId is set.
  std::lock_guard<std::mutex> lock(mutex);
  thread = std::thread([this] { Run(); });
  threadId = thread.get_id();
}

EmulatorWorker::~EmulatorWorker() { Stop(); }

void EmulatorWorker::Post(Task task, int64_t delayMs) {
  if (!task) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return;
    // A negative delay becomes 0, so such a task queues behind those already due.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::clamp<int64_t>(delayMs, 0, MaxDelayMs));
    tasks.push(Entry{due, nextSequence++, std::move(task)});
  }
  wake.notify_all();
}

void EmulatorWorker::Pause() {
  std::lock_guard<std::mutex> lock(mutex);
  paused = true;
}

void EmulatorWorker::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    paused = false;
  }
  wake.notify_all();
}

bool EmulatorWorker::IsPaused() const {
  std::lock_guard<std::mutex> lock(mutex);
  return paused;
}

void EmulatorWorker::Stop() {
  assert(!IsWorkerThread() && "EmulatorWorker::Stop must not be called from the worker thread");
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    while (!tasks.empty()) tasks.pop();
  }
  wake.notify_all();
  idle.notify_all();
  if (thread.joinable()) {
    if (IsWorkerThread()) {
      // Release builds: joining ourselves would throw; the loop sees `stopping` and ends on its own.
      Kiln::Log::Error("[HostSdkEmulator] worker stopped from its own thread; detaching");
      thread.detach();
    } else {
      thread.join();
    }
  }
}

bool EmulatorWorker::IsWorkerThread() const { return std::this_thread::get_id() == threadId; }

size_t EmulatorWorker::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex);
  return tasks.size();
}

bool EmulatorWorker::WaitIdle(int64_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex);
  // Stopping also satisfies the wait, so a waiter is released with true instead of sitting out its
  // time-out.
  return idle.wait_for(lock, std::chrono::milliseconds(std::clamp<int64_t>(timeoutMs, 0, MaxDelayMs)),
                       [this] { return stopping || (tasks.empty() && !running); });
}

void EmulatorWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    if (paused || tasks.empty()) {
      if (tasks.empty()) idle.notify_all();
      wake.wait(lock);
      continue;
    }
    // Copied because the wait releases the mutex, and a Post meanwhile can put an earlier entry on
    // top; the loop then looks again.
    const auto due = tasks.top().due;
    if (std::chrono::steady_clock::now() < due) {
      wake.wait_until(lock, due);
      continue;
    }
    // top() is const, hence the cast. Moving the task out leaves due and sequence intact, the
    // fields pop() compares.
    Task task = std::move(const_cast<Entry&>(tasks.top()).task);
    tasks.pop();
    running = true;
    lock.unlock();
    try {
      task();
    } catch (const std::exception& error) {
      Kiln::Log::Error(std::string("[HostSdkEmulator] task failed: ") + error.what());
    } catch (...) {
      Kiln::Log::Error("[HostSdkEmulator] task failed");
    }
    task = nullptr;  // release captures outside the lock
    lock.lock();
    running = false;
  }
  idle.notify_all();
}

}  // namespace Velmora::Sdk
