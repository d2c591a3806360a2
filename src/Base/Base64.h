#pragma once
// Standard Base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /") with '=' padding. Stateless; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Sdk {

class Base64 {
 public:
  // The padded Base64 text of the bytes.
  static std::string Encode(const std::vector<uint8_t>& bytes);
  // Decodes padded Base64. Raises Kiln::FormatError for a length that is not a multiple of 4, a character
  // outside the alphabet, or misplaced padding. Whitespace is not accepted.
  static std::vector<uint8_t> Decode(std::string_view text);
};

}  // namespace Velmora::Sdk
