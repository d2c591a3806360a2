#pragma once
// The gzip container (RFC 1952) through zlib. Stateless; any thread.

#include <cstdint>
#include <vector>

namespace Velmora::Sdk {

class Gzip {
 public:
  // One gzip member of the bytes at zlib's default compression level.
  static std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes);
  // The content of a gzip stream. Raises Kiln::FormatError when the stream is not gzip, is damaged or
  // truncated (zlib checks the CRC-32 and length trailer), or has bytes after its end.
  static std::vector<uint8_t> Decompress(const std::vector<uint8_t>& bytes);
};

}  // namespace Velmora::Sdk
