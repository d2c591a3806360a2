/*
 * Rewrites ASCII control bytes as visible markers and copies all other bytes unchanged.
 */
#include "Base/OneLine.h"

#include <cstdio>

namespace Velmora::Sdk {

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A signed char would make UTF-8 bytes negative, hence below 0x20.
    const auto unit = static_cast<unsigned char>(c);
    if (unit >= 0x20 && unit != 0x7F) {
      out.push_back(c);
      continue;
    }
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "<U+%04X>", unit);
    out += buffer;
  }
  return out;
}

}  // namespace Velmora::Sdk
