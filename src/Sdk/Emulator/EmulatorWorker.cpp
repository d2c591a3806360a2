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

uint64_t EmulatorWorker::Post(Task task, int64_t delayMs) {
  if (!task) return 0;
  uint64_t number;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return 0;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::clamp<int64_t>(delayMs, 0, MaxDelayMs));
    number = nextSequence++;
    tasks.push_back(Entry{due, number, std::move(task)});
    std::push_heap(tasks.begin(), tasks.end(), Later{});
  }
  wake.notify_all();
  return number;
}

void EmulatorWorker::Cancel(uint64_t number) {
  Task dropped;  // released outside the lock, like a finished task's captures
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = std::find_if(tasks.begin(), tasks.end(), [number](const Entry& e) { return e.sequence == number; });
    if (found == tasks.end()) return;
    dropped = std::move(found->task);
    tasks.erase(found);
    std::make_heap(tasks.begin(), tasks.end(), Later{});
    if (!tasks.empty() || running) return;
  }
  idle.notify_all();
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
    tasks.clear();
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
    const auto due = tasks.front().due;
    if (std::chrono::steady_clock::now() < due) {
      wake.wait_until(lock, due);
      continue;
    }
    std::pop_heap(tasks.begin(), tasks.end(), Later{});
    Task task = std::move(tasks.back().task);
    tasks.pop_back();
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
