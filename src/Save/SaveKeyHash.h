#pragma once
// The container key of a save object's unique name. Every place that keys a container must use this.

#include <cstdint>
#include <string_view>

namespace Velmora {

// Two-lane 32-bit hash over the UTF-16 code units of text, stopping at the first unit 0:
// h1 = h2 = 5381; alternately h1 = h1*33 ^ c and h2 = h2*33 ^ c; result h1 + h2*1566083941 (wrapping,
// read as signed). "abc" gives 1099313834, "" gives 371857150.
int32_t SaveKeyHash(std::string_view text);

}  // namespace Velmora
