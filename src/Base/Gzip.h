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
  // The content of a gzip stream: the contents of its members one after another (usually one). Raises
  // Kiln::FormatError when the stream is not gzip, is damaged or truncated (zlib checks each member's header
  // flags and CRC-32 and length trailer), has bytes after its last member, or would unpack to more than
  // maxBytes in all (a few kilobytes of gzip can expand to gigabytes; stored data must never exhaust memory).
  static std::vector<uint8_t> Decompress(const std::vector<uint8_t>& bytes,
                                         size_t maxBytes = std::numeric_limits<size_t>::max());
};

}  // namespace Velmora::Sdk
