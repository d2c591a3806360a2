#pragma once
// Short texts for amounts: 1000 → "1K", 1500 → "1.5K", 12345 → "12.3K", 2500000 → "2.5M". Suffixes go up
// to "Qa" (10^15); amounts below 1000 (and negative ones) are written as plain integers. Stateless.

#include <cstdint>
#include <string>

namespace Velmora {

class CurrencyHelper {
 public:
  // The abbreviated form, or the plain integer when the value has none. The value passes through single
  // precision first, as every amount shown on screen does.
  static std::string Format(int32_t value);
  // The abbreviated form, or the plain integer when the value has none.
  static std::string Format(int64_t value);
};

}  // namespace Velmora
