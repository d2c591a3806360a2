#include "Base/Gzip.h"

#include <zlib.h>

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
  std::vector<uint8_t> out;
  uint8_t chunk[16384];
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  do {
    stream.next_out = chunk;
    stream.avail_out = sizeof(chunk);
    code = inflate(&stream, Z_NO_FLUSH);
    if (code != Z_OK && code != Z_STREAM_END) {
      std::string text = code == Z_BUF_ERROR ? "gzip stream is truncated" : "gzip stream is invalid: " + ZlibText(stream, code);
      inflateEnd(&stream);
      throw Kiln::FormatError(text);
    }
    const size_t produced = sizeof(chunk) - stream.avail_out;
    if (produced > maxBytes - out.size()) {
      inflateEnd(&stream);
      throw Kiln::FormatError("gzip stream unpacks to more than " + std::to_string(maxBytes) + " bytes");
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (code != Z_STREAM_END && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      throw Kiln::FormatError("gzip stream is truncated");
    }
  } while (code != Z_STREAM_END);
  size_t trailing = stream.avail_in;
  inflateEnd(&stream);
  if (trailing != 0) throw Kiln::FormatError("gzip stream has trailing bytes");
  return out;
}

}  // namespace Velmora::Sdk
