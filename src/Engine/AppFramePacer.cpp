/*
 * Each EndFrame call compares the clock with one stored deadline, sleeps off the difference and
 * moves the deadline on by a slot; SetFramesPerSecond clears that deadline.
 */
#include "Engine/AppFramePacer.h"

#include <chrono>
#include <thread>
#include <utility>

namespace Kiln {
namespace {

double MonotonicNow() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void SleepThread(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

AppFramePacer::AppFramePacer() : AppFramePacer(&MonotonicNow, &SleepThread) {}

AppFramePacer::AppFramePacer(NowFn nowFn, SleepFn sleepFn) : now(std::move(nowFn)), sleep(std::move(sleepFn)) {}

void AppFramePacer::SetFramesPerSecond(double value) {
  // NaN fails this comparison too, so it turns pacing off.
  framesPerSecond = value > 0.0 ? value : 0.0;
  nextSlotSeconds = -1.0;
}

double AppFramePacer::EndFrame() {
  if (framesPerSecond <= 0.0) return 0.0;
  const double slot = 1.0 / framesPerSecond;
  const double t = now();
  if (nextSlotSeconds < 0.0 || t - nextSlotSeconds > slot) {
    // First frame, or far behind (a stall, a slow frame): the schedule starts again from here.
    nextSlotSeconds = t + slot;
    return 0.0;
  }
  const double wait = nextSlotSeconds - t;
  // Steps from the planned time, not from t: at 50 fps a deadline of 1.020 reached at 1.025 gives
  // no sleep, yet the next stays 1.040.
  nextSlotSeconds += slot;
  if (wait <= 0.0) return 0.0;
  sleep(wait);
  return wait;
}

}  // namespace Kiln
