/*
 * Reads the system time and zone, and holds the clock in use behind a mutex, starting with a
 * SystemWallClock.
 */
#include "Engine/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace Kiln {
namespace {

std::mutex& ClockMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<IWallClock>& Installed() {
  static std::shared_ptr<IWallClock> clock = std::make_shared<SystemWallClock>();
  return clock;
}

}  // namespace

int64_t SystemWallClock::UtcNowUnixMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int32_t SystemWallClock::LocalOffsetMinutes() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, so 19800 becomes 330 minutes.
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

const IWallClock& WallClock::Current() {
  std::lock_guard<std::mutex> lock(ClockMutex());
  // The lock covers only this lookup; the reference is valid only while something still owns that
  // clock.
  return *Installed();
}

void WallClock::SetCurrent(std::shared_ptr<IWallClock> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  Installed() = clock ? std::move(clock) : std::make_shared<SystemWallClock>();
}

ScopedFakeClock::ScopedFakeClock() : clock(std::make_shared<FakeWallClock>()) { WallClock::SetCurrent(clock); }
// Restores the system clock, not the previously installed one, so these scopes do not nest.
ScopedFakeClock::~ScopedFakeClock() { WallClock::SetCurrent(nullptr); }

}  // namespace Kiln
