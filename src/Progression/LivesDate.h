#pragma once
// Dates of the lives system. Internally every date is a UTC instant in ticks (100 ns since 0001-01-01), so
// the arithmetic is immune to time-zone and daylight-saving changes; screens read the local form.
//
// Binary date form (what the "Lives" record stores): the UTC instant in ticks with the local-time mark
// 0x8000000000000000 set, the form a local date-time takes. Reading converts back to the instant (and from
// there to the device's local time). A stored 0 (no mark) is the never-set earliest date. Stateless.

#include <cstdint>

namespace Velmora {

class LivesDate {
 public:
  // The mark of a local date-time in the binary form.
  static constexpr uint64_t LocalMark = 0x8000000000000000ULL;
  // The mark of a UTC date-time in the binary form.
  static constexpr uint64_t UtcMark = 0x4000000000000000ULL;
  // Largest valid tick count (9999-12-31 23:59:59.9999999).
  static constexpr int64_t MaxTicks = 3155378975999999999LL;

  // The binary form of a local date-time given as its UTC instant.
  static int64_t ToBinary(int64_t utcTicks);
  // The UTC instant of a binary date. A local or UTC mark reads the instant; no mark (an unspecified
  // date, such as the never-set 0) reads the ticks as they are.
  static int64_t FromBinary(int64_t binary);
  // The local date-time (ticks) of a UTC instant under the clock's current offset.
  static int64_t ToLocalTicks(int64_t utcTicks);
  // UTC now in ticks from the engine's wall clock.
  static int64_t UtcNowTicks();
};

}  // namespace Velmora
