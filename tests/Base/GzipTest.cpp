#include "Base/Gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/Errors.h"

namespace Velmora::Sdk {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(std::string_view text) { return {text.begin(), text.end()}; }
std::string TextOf(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Header flag bits of a gzip member.
constexpr uint8_t FText = 1, FHcrc = 2, FExtra = 4, FName = 8, FComment = 16;

// Raw deflate data of the content (no wrapper), at the given level and strategy.
Bytes Deflate(std::string_view content, int level, int strategy) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&stream, static_cast<uLong>(content.size())) + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void PutLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Crc(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

// One gzip member written by hand around deflate data: the header with the optional fields its flags ask
// for, then the CRC-32 and length of the content.
Bytes Member(const Bytes& deflated, std::string_view content, uint8_t flags = 0, uint8_t os = 3) {
  Bytes out = {0x1F, 0x8B, 8, flags, 0x78, 0x56, 0x34, 0x12, 0, os};
  if (flags & FExtra) {
    const Bytes extra = {'A', 'p', 2, 0, 'h', 'i'};  // one subfield "Ap" of two bytes
    out.push_back(static_cast<uint8_t>(extra.size()));
    out.push_back(0);
    out.insert(out.end(), extra.begin(), extra.end());
  }
  if (flags & FName) out.insert(out.end(), {'k', 'e', 'y', 's', '.', 't', 'x', 't', 0});
  if (flags & FComment) out.insert(out.end(), {'n', 'o', 't', 'e', 0});
  if (flags & FHcrc) {
    const uint32_t crc = Crc(out.data(), out.size());
    out.push_back(static_cast<uint8_t>(crc));
    out.push_back(static_cast<uint8_t>(crc >> 8));
  }
  out.insert(out.end(), deflated.begin(), deflated.end());
  PutLe32(out, Crc(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
  PutLe32(out, static_cast<uint32_t>(content.size()));
  return out;
}

Bytes Member(std::string_view content, uint8_t flags = 0) {
  return Member(Deflate(content, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY), content, flags);
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes With(Bytes bytes, size_t at, uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

Bytes Flip(Bytes bytes, size_t at) {
  bytes.at(at) ^= 1;
  return bytes;
}

Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

const std::string Text = "every key followed by one line feed\ntx-1\ntx-2\ntx-3\nthe quick brown fox jumps over the lazy dog\n";

// The three kinds of deflate block, each read back whole; the block type is checked so that the fixture
// really holds the kind it names.
TEST(GzipTest, ReadsStoredFixedAndDynamicBlocks) {
  struct Case { const char* name; Bytes deflated; int blockType; };
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += Text;
  const Case cases[] = {
      {"stored", Deflate(Text, 0, Z_DEFAULT_STRATEGY), 0},
      {"fixed Huffman", Deflate(Text, 6, Z_FIXED), 1},
      {"dynamic Huffman", Deflate(longText, 9, Z_DEFAULT_STRATEGY), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& content = c.blockType == 2 ? longText : Text;
    ASSERT_EQ((c.deflated.at(0) >> 1) & 3, c.blockType);
    EXPECT_EQ(TextOf(Gzip::Decompress(Member(c.deflated, content))), content);
  }
  // Written out by hand: a stored block holding "hello", and the empty fixed block (03 00) of empty content.
  EXPECT_EQ(TextOf(Gzip::Decompress(Member({0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}, "hello"))),
            "hello");
  EXPECT_EQ(Gzip::Decompress({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes{});
  const Bytes big(300000, 'x');
  EXPECT_EQ(Gzip::Decompress(Gzip::Compress(big)), big);
}

TEST(GzipTest, HeaderFieldsAndMembersAreReadAsTheFormatDefinesThem) {
  struct Case { const char* name; Bytes stream; std::string content; };
  const Case cases[] = {
      {"extra field, name, comment and header CRC", Member(Text, FExtra | FName | FComment | FHcrc), Text},
      {"text flag and an unknown system", Member(Deflate(Text, 6, Z_DEFAULT_STRATEGY), Text, FText, 255), Text},
      {"empty content", Member(""), ""},
      {"two members give their contents in order", Join(Member("first\n"), Member("second\n", FName)),
       "first\nsecond\n"},
      {"an empty member between two", Join(Join(Member("a\n"), Member("")), Member("b\n")), "a\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextOf(Gzip::Decompress(c.stream)), c.content);
  }
}

TEST(GzipTest, RefusesStreamsThatAreNotWholeIntactGzip) {
  const Bytes good = Member(Text, FName | FHcrc);
  const size_t headerCrcAt = 10 + 9;  // after the fixed header and the name "keys.txt"
  const size_t n = good.size();
  struct Case { const char* name; Bytes stream; };
  const Case cases[] = {
      {"empty", {}},
      {"first magic byte", With(good, 0, 0x1E)},
      {"second magic byte", With(good, 1, 0x8C)},
      {"method other than deflate", With(good, 2, 7)},
      {"reserved flag bit", With(Member(Text), 3, 0x20)},
      {"header CRC", Flip(good, headerCrcAt)},
      {"data CRC", Flip(good, n - 8)},
      {"stated length", Flip(good, n - 4)},
      {"stored block whose lengths disagree", Flip(Member(Deflate(Text, 0, Z_DEFAULT_STRATEGY), Text), 13)},
      {"cut inside the header", Cut(good, 6)},
      {"cut inside the name", Cut(good, 14)},
      {"cut inside the data", Cut(good, n - 20)},
      {"cut inside the trailer", Cut(good, n - 3)},
      {"trailing byte", Join(good, {'x'})},
      {"trailing zeros", Join(good, Bytes(8, 0))},
      {"trailing magic alone", Join(good, {0x1F, 0x8B})},
      {"second member cut short", Join(good, Cut(Member("more\n"), 15))},
      {"second member damaged", Join(good, With(Member("more\n"), 3, 0x80))},
      {"zlib wrapper instead of gzip", [] {
         Bytes zlibStream(64);
         uLongf size = zlibStream.size();
         compress(zlibStream.data(), &size, reinterpret_cast<const Bytef*>("abc"), 3);
         return Cut(zlibStream, size);
       }()},
      {"raw deflate without wrapper", Deflate(Text, 6, Z_DEFAULT_STRATEGY)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Gzip::Decompress(c.stream), Kiln::FormatError);
  }
}

// The limit counts what all members unpack to together, and a stream of exactly the limit still reads.
TEST(GzipTest, UnpackLimitCoversAllMembers) {
  const std::string half(600, 'a');
  const Bytes two = Join(Member(half), Member(half));
  EXPECT_EQ(Gzip::Decompress(two, 1200).size(), 1200u);
  EXPECT_THROW(Gzip::Decompress(two, 1199), Kiln::FormatError);
  EXPECT_THROW(Gzip::Decompress(two, 1000), Kiln::FormatError);
  EXPECT_THROW(Gzip::Decompress(Member(half), 0), Kiln::FormatError);
  EXPECT_EQ(Gzip::Decompress(Member(""), 0), Bytes{});
}

}  // namespace
}  // namespace Velmora::Sdk
