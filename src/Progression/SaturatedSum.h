#pragma once
// Adding to a stored count (coins, power-ups). Counts reach the game from saves and cloud snapshots as well as
// from rewards and level files, so a sum beyond the int32 range stops at the range's edge instead of wrapping
// a full count round to a debt (or a debt to a fortune). Stateless.

#include <cstdint>
#include <limits>

namespace Velmora {

// value + change, held inside the int32 range.
inline int32_t SaturatedSum(int32_t value, int64_t change) {
  const int64_t sum = static_cast<int64_t>(value) + change;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace Velmora
