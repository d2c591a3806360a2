#pragma once
// The gzip container (RFC 1952) through zlib. Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Velmora::Sdk {

class Gzip {
 public:
  // One gzip member of the bytes at zlib's default compression level.
  static std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes);
  // The content of a gzip stream. Raises Kiln::FormatError when the stream is not gzip, is damaged or
  // truncated (zlib checks the CRC-32 and length trailer), has bytes after its end, or would unpack to more
  // than maxBytes (a few kilobytes of gzip can expand to gigabytes; stored data must never exhaust memory).
  static std::vector<uint8_t> Decompress(const std::vector<uint8_t>& bytes,
                                         size_t maxBytes = std::numeric_limits<size_t>::max());
};

}  // namespace Velmora::Sdk
