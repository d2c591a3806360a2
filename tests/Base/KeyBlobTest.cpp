#include "Base/KeyBlob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Base/Base64.h"
#include "Base/Gzip.h"

namespace Velmora::Sdk {
namespace {

std::vector<uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }
std::string TextOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Base64Test, MatchesTheStandardVectorsAndRejectsMalformedText) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Base64::Encode(BytesOf(plain)), encoded);
    EXPECT_EQ(TextOf(Base64::Decode(encoded)), plain);
  }
  // Padding or a foreign byte (ASCII or not) in any group, the last one included.
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v!A==", "=Zm9", "Zm 9v", "Zm==Zm9v", "Zm9vYm\xc3\xa9",
                          "\x80m9vYmFy", "Zm9v\nmFy", "Zg==\n", "Zg==Zg==", "====", "Zm9v====", "-_-_",
                          "Zm9vYmE"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Base64::Decode(bad), Kiln::FormatError);
  }
  // Every byte value at every offset of a group, and every length of tail.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 770; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Base64::Decode(Base64::Encode(bytes)), bytes);
    bytes.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  }
}

// Copies the keys in iteration order, so a test can index them or compare them with a vector.
std::vector<std::string> InOrder(const KeySet& keys) { return {keys.begin(), keys.end()}; }

TEST(KeySetTest, AddsFindsAndRemovesKeysExactlyInTheOrderTheyCame) {
  KeySet keys;
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(keys.count("a"), 0u);
  EXPECT_EQ(keys.erase("a"), 0u);
  // Enough keys to regrow the table several times; keys that differ only in length or case stay apart.
  for (int i = 0; i < 3000; ++i) EXPECT_TRUE(keys.insert("tx-" + std::to_string(i)));
  // A duplicate is reported by false and leaves the set as it was, so the size below is 3000 plus
  // the two variants.
  EXPECT_FALSE(keys.insert("tx-17"));
  EXPECT_TRUE(keys.insert("TX-17"));
  EXPECT_TRUE(keys.insert("tx-17 "));
  EXPECT_EQ(keys.size(), 3002u);
  for (const char* key : {"tx-0", "tx-2999", "TX-17", "tx-17 "}) EXPECT_EQ(keys.count(key), 1u) << key;
  for (const char* key : {"tx-3000", "tx-", "", "tx-17\n"}) EXPECT_EQ(keys.count(key), 0u) << key;
  EXPECT_EQ(InOrder(keys)[2], "tx-2");
  EXPECT_EQ(InOrder(keys).back(), "tx-17 ");

  const KeySet copy = keys;
  // Removal closes the gap without reordering: index 1 now holds tx-2. The longer key tx-10 must
  // survive the removal of its prefix.
  EXPECT_EQ(keys.erase("tx-1"), 1u);
  EXPECT_EQ(keys.count("tx-1"), 0u);
  EXPECT_EQ(keys.count("tx-10"), 1u);
  EXPECT_EQ(InOrder(keys)[1], "tx-2");
  EXPECT_EQ(copy.count("tx-1"), 1u) << "a copy keeps its own keys";
  EXPECT_FALSE(keys == copy);
  // A key taken from the set itself can be added to it again after it was removed.
  const std::string first(*keys.begin());
  // The string first is a separate copy, so it can still be used for the lookup after the set has
  // dropped that key.
  keys.erase(first);
  EXPECT_TRUE(keys.insert(*copy.begin()));
  EXPECT_EQ(keys.count(first), 1u);
}

TEST(KeySetTest, LinesBecomeKeysAndEqualityIgnoresOrder) {
  // Blank lines are dropped, the second b keeps the place of the first, the leading space stays
  // part of its key, and the last line needs no line feed.
  const KeySet keys = KeySet::FromLines("b\n\na\nb\n c\nlast");
  EXPECT_EQ(InOrder(keys), (std::vector<std::string>{"b", "a", " c", "last"}));
  EXPECT_EQ(keys, (KeySet{"last", " c", "a", "b"}));
  // One unequal set has the same size with one other key, the next is a subset, so equality has to
  // check both size and membership.
  EXPECT_FALSE(keys == (KeySet{"last", " c", "a", "x"}));
  EXPECT_FALSE(keys == (KeySet{"last", " c", "a"}));
  EXPECT_TRUE(KeySet::FromLines("\n\n").empty());
  // A set filled from lines must still detect duplicates and accept new keys, just like one filled
  // by insert.
  KeySet grown = KeySet::FromLines("x\n");
  EXPECT_TRUE(grown.insert("y"));
  EXPECT_FALSE(grown.insert("x"));
  EXPECT_EQ(InOrder(grown), (std::vector<std::string>{"x", "y"}));
}

TEST(KeyBlobTest, EmptySetIsEmptyTextBothWays) {
  EXPECT_EQ(KeyBlob::Encode({}), "");
  EXPECT_TRUE(KeyBlob::Decode("").empty());
}

TEST(KeyBlobTest, BlobIsBase64OfGzipOfKeysEachFollowedByLineFeed) {
  KeySet keys{"tx-1", " spaced key ", "ключ", "\xF0\x9F\x98\x80"};
  std::string blob = KeyBlob::Encode(keys);
  std::vector<uint8_t> gz = Base64::Decode(blob);
  // Stops the test before the two index reads if the data is too short; ten bytes is the fixed
  // part of a gzip header, which starts with 1f 8b.
  ASSERT_GE(gz.size(), 10u);
  EXPECT_EQ(gz[0], 0x1f);
  EXPECT_EQ(gz[1], 0x8b);
  std::string plain = TextOf(Gzip::Decompress(gz));
  EXPECT_EQ(plain.back(), '\n');
  size_t lines = 0;
  for (char c : plain) lines += c == '\n';
  EXPECT_EQ(lines, keys.size());
  EXPECT_EQ(KeyBlob::Decode(blob), keys);
}

TEST(KeyBlobTest, DecodeSkipsEmptyLinesAndKeepsALastLineWithoutLineFeed) {
  std::string blob = Base64::Encode(Gzip::Compress(BytesOf("a\n\n b\nlast")));
  EXPECT_EQ(KeyBlob::Decode(blob), (KeySet{"a", " b", "last"}));
}

TEST(KeyBlobTest, CorruptBlobLogsTheFailureTypeAndYieldsTheEmptySet) {
  std::string validGzip = Base64::Encode(Gzip::Compress(BytesOf("a\nb\n")));
  std::vector<uint8_t> truncated = Base64::Decode(validGzip);
  // Five bytes cut into the eight-byte gzip trailer, so the compressed data is whole but its
  // checksum and length are not.
  truncated.resize(truncated.size() - 5);
  // Each case fails at a different depth: text that is not Base64, Base64 that does not hold gzip,
  // and gzip cut short. The null entry selects the truncated blob, which only exists at run time.
  const char* cases[] = {"this is not a blob", "aGVsbG8=", nullptr};
  for (const char* c : cases) {
    std::string blob = c != nullptr ? c : Base64::Encode(truncated);
    SCOPED_TRACE(blob);
    // A new capture per case, so a message logged by an earlier case cannot satisfy the check.
    Kiln::LogCapture log;
    EXPECT_TRUE(KeyBlob::DecodeOrEmpty(blob).empty());
    EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[Velmora][SDK] processed key blob is corrupted: FormatError"));
  }
}

// A small blob that would unpack past the limit (a run of zeros compresses about a thousandfold) is refused
// as corrupt instead of being unpacked into memory; a blob just under the limit still decodes.
TEST(KeyBlobTest, BlobUnpackingPastTheLimitIsCorruptNotUnpacked) {
  std::vector<uint8_t> huge(KeyBlob::MaxDecodedBytes + 1, 'a');
  const std::string bomb = Base64::Encode(Gzip::Compress(huge));
  ASSERT_LT(bomb.size(), 200000u) << "small enough to sit in a save";
  Kiln::LogCapture log;
  EXPECT_TRUE(KeyBlob::DecodeOrEmpty(bomb).empty());
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[Velmora][SDK] processed key blob is corrupted: FormatError"));

  // The limit itself is allowed. With the last byte turned into a line feed, the text is one key
  // of MaxDecodedBytes - 1 letters, hence a size of 1.
  huge.resize(KeyBlob::MaxDecodedBytes);
  huge.back() = '\n';
  EXPECT_EQ(KeyBlob::Decode(Base64::Encode(Gzip::Compress(huge))).size(), 1u);
}

}  // namespace
}  // namespace Velmora::Sdk
