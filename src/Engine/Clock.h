#pragma once
// The wall clock behind an interface: nothing in the game reads the system clock directly, so tests can set
// and move time with FakeWallClock.
//
// Ticks are 100-nanosecond intervals since 0001-01-01 00:00:00 (the calendar's epoch).
// Thread safety: Current() and the clocks may be read from any thread; SetCurrent is for start-up and tests.

#include <atomic>
#include <cstdint>
#include <memory>

namespace Kiln {

// Ticks between 0001-01-01 and 1970-01-01.
constexpr int64_t UnixEpochTicks = 621355968000000000LL;
constexpr int64_t TicksPerMillisecond = 10000;
constexpr int64_t TicksPerSecond = 10000000;

class IWallClock {
 public:
  virtual ~IWallClock() = default;
  // Current UTC time in Unix milliseconds.
  virtual int64_t UtcNowUnixMs() const = 0;
  // Offset of local time from UTC at the current instant, in minutes (east positive).
  virtual int32_t LocalOffsetMinutes() const = 0;

  // UTC now as ticks.
  int64_t UtcNowTicks() const { return UnixEpochTicks + UtcNowUnixMs() * TicksPerMillisecond; }
  // Local date-time now as ticks (UTC ticks shifted by the local offset).
  int64_t LocalNowTicks() const {
    return UtcNowTicks() + static_cast<int64_t>(LocalOffsetMinutes()) * 60 * TicksPerSecond;
  }
};

// The operating system's clock and time zone.
class SystemWallClock final : public IWallClock {
 public:
  int64_t UtcNowUnixMs() const override;
  int32_t LocalOffsetMinutes() const override;
};

// A clock tests set and move by hand. Starts at 2026-01-01 00:00:00 UTC with a zero local offset.
class FakeWallClock final : public IWallClock {
 public:
  static constexpr int64_t DefaultStartUnixMs = 1767225600000LL;

  int64_t UtcNowUnixMs() const override { return nowMs.load(); }
  int32_t LocalOffsetMinutes() const override { return offsetMinutes.load(); }

  void SetUtcNowUnixMs(int64_t value) { nowMs.store(value); }
  void AdvanceMs(int64_t ms) { nowMs.fetch_add(ms); }
  void AdvanceSeconds(double seconds) { nowMs.fetch_add(static_cast<int64_t>(seconds * 1000.0)); }
  void SetLocalOffsetMinutes(int32_t minutes) { offsetMinutes.store(minutes); }

 private:
  std::atomic<int64_t> nowMs{DefaultStartUnixMs};
  std::atomic<int32_t> offsetMinutes{0};
};

class WallClock {
 public:
  // The clock in use; a SystemWallClock unless replaced.
  static const IWallClock& Current();
  // Replaces the clock in use (nullptr restores the system clock). The caller keeps the clock alive.
  static void SetCurrent(std::shared_ptr<IWallClock> clock);
};

// Installs a FakeWallClock for the lifetime of a scope (tests).
class ScopedFakeClock {
 public:
  ScopedFakeClock();
  ~ScopedFakeClock();
  FakeWallClock& operator*() { return *clock; }
  FakeWallClock* operator->() { return clock.get(); }

 private:
  std::shared_ptr<FakeWallClock> clock;
};

}  // namespace Kiln
