#include "Base/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Engine/Errors.h"

namespace Velmora::Sdk {
namespace {

// windowBits 15 plus 16 selects the gzip wrapper instead of zlib's own.
constexpr int GzipWindowBits = 31;
constexpr int DefaultMemLevel = 8;

std::string ZlibText(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  return "zlib error " + std::to_string(code);
}

}  // namespace

std::vector<uint8_t> Gzip::Compress(const std::vector<uint8_t>& bytes) {
  z_stream stream{};
  int code = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindowBits, DefaultMemLevel,
                          Z_DEFAULT_STRATEGY);
  if (code != Z_OK) throw Kiln::IoError("gzip init failed: " + ZlibText(stream, code));
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  code = deflate(&stream, Z_FINISH);
  size_t produced = stream.total_out;
  deflateEnd(&stream);
  if (code != Z_STREAM_END) throw Kiln::IoError("gzip compress failed: zlib error " + std::to_string(code));
  out.resize(produced);
  return out;
}

std::vector<uint8_t> Gzip::Decompress(const std::vector<uint8_t>& bytes, size_t maxBytes) {
  z_stream stream{};
  int code = inflateInit2(&stream, GzipWindowBits);
  if (code != Z_OK) throw Kiln::IoError("gzip init failed: " + ZlibText(stream, code));
  // Inflates straight into the result. Its first size is the length the trailer states (the last four bytes,
  // modulo 4 GiB): right for every intact stream, so the content is written once without regrowing. The
  // stated length is only a hint; it is capped by the limit and by deflate's largest ratio (about 1032:1),
  // so a forged trailer cannot make a small stream reserve much memory.
  size_t hint = 16384;
  if (bytes.size() >= 18) {
    const size_t n = bytes.size();
    const size_t stated = uint32_t{bytes[n - 4]} | uint32_t{bytes[n - 3]} << 8 | uint32_t{bytes[n - 2]} << 16 |
                          uint32_t{bytes[n - 1]} << 24;
    hint = std::max<size_t>(1, std::min({stated, maxBytes, n * 1032}));
  }
  std::vector<uint8_t> out(hint);
  size_t produced = 0;
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  const auto fail = [&](const std::string& text) {
    inflateEnd(&stream);
    throw Kiln::FormatError(text);
  };
  const auto tooLarge = [&] { return "gzip stream unpacks to more than " + std::to_string(maxBytes) + " bytes"; };
  while (true) {
    if (produced == out.size()) {
      // Room for one byte past the limit is enough to see a stream that goes beyond it.
      if (produced > maxBytes) fail(tooLarge());
      const size_t ceiling = maxBytes == std::numeric_limits<size_t>::max() ? maxBytes : maxBytes + 1;
      out.resize(std::min(std::max<size_t>(out.size() * 2, 16384), ceiling));
    }
    const size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    code = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (code == Z_STREAM_END) {
      // A gzip file is a series of members whose contents follow each other; bytes after a member that do
      // not open another one are not gzip and fail below.
      if (stream.avail_in < 2 || stream.next_in[0] != 0x1F || stream.next_in[1] != 0x8B) break;
      inflateReset(&stream);
      continue;
    }
    if (code != Z_OK) {
      fail(code == Z_BUF_ERROR ? "gzip stream is truncated" : "gzip stream is invalid: " + ZlibText(stream, code));
    }
    if (stream.avail_in == 0 && stream.avail_out != 0) fail("gzip stream is truncated");
  }
  if (produced > maxBytes) fail(tooLarge());
  const size_t trailing = stream.avail_in;
  inflateEnd(&stream);
  if (trailing != 0) throw Kiln::FormatError("gzip stream has trailing bytes");
  out.resize(produced);
  return out;
}

}  // namespace Velmora::Sdk
