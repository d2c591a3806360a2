/*
 * Hashes a key by its UTF-16 units rather than its UTF-8 bytes.
 */
#include "Save/SaveKeyHash.h"

#include <string>

#include "Base/Utf16.h"

namespace Velmora {

int32_t SaveKeyHash(std::string_view text) {
  std::u16string units = Sdk::Utf16::FromUtf8(text);
  uint32_t h1 = 5381;
  uint32_t h2 = 5381;
  size_t i = 0;
  while (i < units.size() && units[i] != 0) {
    h1 = (h1 * 33u) ^ units[i];
    ++i;
    // Odd unit counts end here: "abc" puts a and c in h1, b in h2.
    if (i >= units.size() || units[i] == 0) break;
    h2 = (h2 * 33u) ^ units[i];
    ++i;
  }
  return static_cast<int32_t>(h1 + h2 * 1566083941u);
}

}  // namespace Velmora
