#include "Progression/LivesDate.h"

#include "Engine/Clock.h"

namespace Velmora {
namespace {

constexpr uint64_t KindMask = 0xC000000000000000ULL;
constexpr uint64_t TicksMask = 0x3FFFFFFFFFFFFFFFULL;
// A local date shortly after the epoch can be a negative instant; the form wraps it into the tick range.
constexpr int64_t TicksCeiling = 0x4000000000000000LL;

}  // namespace

int64_t LivesDate::ToBinary(int64_t utcTicks) {
  int64_t ticks = utcTicks < 0 ? utcTicks + TicksCeiling : utcTicks;
  return static_cast<int64_t>((static_cast<uint64_t>(ticks) & TicksMask) | LocalMark);
}

int64_t LivesDate::FromBinary(int64_t binary) {
  uint64_t raw = static_cast<uint64_t>(binary);
  int64_t ticks = static_cast<int64_t>(raw & TicksMask);
  if ((raw & KindMask) == 0) return ticks;
  if ((raw & LocalMark) != 0 && ticks > MaxTicks) ticks -= TicksCeiling;
  return ticks;
}

int64_t LivesDate::ToLocalTicks(int64_t utcTicks) {
  return utcTicks + static_cast<int64_t>(Kiln::WallClock::Current().LocalOffsetMinutes()) * 60 * Kiln::TicksPerSecond;
}

int64_t LivesDate::UtcNowTicks() { return Kiln::WallClock::Current().UtcNowTicks(); }

}  // namespace Velmora
