#include <gtest/gtest.h>

#include <string>

#include "Base/Utf16.h"

namespace Velmora::Sdk {
namespace {

// WTF-8 of the lone surrogates U+D83D (high) and U+DE00 (low); together they are U+1F600.
const std::string LoneHigh = "\xED\xA0\xBD";
const std::string LoneLow = "\xED\xB8\x80";
const std::string Grin = "\xF0\x9F\x98\x80";

TEST(Utf16Test, LengthCountsCodeUnits) {
  struct Case { const char* name; std::string text; size_t units; };
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"two-byte and three-byte letters", "\xC3\xA9\xE2\x82\xAC", 2},
      {"supplementary character is a pair", "a" + Grin, 3},
      {"lone surrogate is one unit", LoneHigh, 1},
      {"each invalid byte is one unit", "\xFF\x80" "a", 3},
      {"truncated sequence is one unit per byte", "\xE2\x82", 2},
      {"overlong form is invalid", "\xC0\xAF", 2},
      {"C1 never starts a sequence", "\xC1\xBF", 2},
      {"overlong three-byte form", "\xE0\x80\xAF", 3},
      {"overlong four-byte form", "\xF0\x80\x80\x80", 4},
      {"last code point is a pair", "\xF4\x8F\xBF\xBF", 2},
      {"beyond the last code point", "\xF4\x90\x80\x80", 4},
      {"F5 never starts a sequence", "\xF5\x80\x80\x80", 4},
      {"five-byte form of old", "\xF8\x88\x80\x80\x80", 5},
      {"sequence broken by ascii", "\xE2\x28\xA1", 3},
      {"a pair written as two three-byte halves", LoneHigh + LoneLow, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16::Length(c.text), c.units);
    EXPECT_EQ(Utf16::FromUtf8(c.text).size(), c.units);
  }
}

TEST(Utf16Test, ConversionKeepsLoneSurrogatesAndJoinsPairs) {
  EXPECT_EQ(Utf16::FromUtf8(Grin), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16::FromUtf8(LoneHigh + "x"), (std::u16string{0xD83D, u'x'}));
  EXPECT_EQ(Utf16::ToUtf8(std::u16string{0xD83D, 0xDE00}), Grin);
  EXPECT_EQ(Utf16::ToUtf8(std::u16string{0xDE00, 0xD83D}), LoneLow + LoneHigh);
  for (const std::string& text : {std::string("plain"), "\xC3\xA9" + Grin, LoneHigh + "a" + LoneLow}) {
    EXPECT_EQ(Utf16::ToUtf8(Utf16::FromUtf8(text)), text);
  }
  EXPECT_EQ(Utf16::FromUtf8("\xFF"), std::u16string(1, char16_t(0xFFFD)));
  // The ends of each sequence length, and invalid bytes around a valid character.
  EXPECT_EQ(Utf16::FromUtf8("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
            (std::u16string{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF}));
  EXPECT_EQ(Utf16::FromUtf8("\xE0\x80\xAF\xC3\xA9\xF4\x90"),
            (std::u16string{0xFFFD, 0xFFFD, 0xFFFD, 0xE9, 0xFFFD, 0xFFFD}));
  // Code points past the last one have no UTF-8 form.
  std::string out;
  Utf16::AppendCodePoint(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD");
}

TEST(Utf16Test, PrefixCutsByCodeUnits) {
  EXPECT_EQ(Utf16::Prefix("abcdef", 3), "abc");
  EXPECT_EQ(Utf16::Prefix("ab", 10), "ab");
  EXPECT_EQ(Utf16::Prefix("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9");
  // Cutting a pair in half keeps its high half as a lone surrogate.
  EXPECT_EQ(Utf16::Prefix("a" + Grin + "b", 2), "a" + LoneHigh);
  EXPECT_EQ(Utf16::Prefix("a" + Grin + "b", 3), "a" + Grin);
  EXPECT_EQ(Utf16::Prefix("abc", 0), "");
}

TEST(Utf16Test, OrdinalOrderIsByCodeUnitsNotCodePoints) {
  struct Case { const char* name; std::string a; std::string b; int sign; };
  const Case cases[] = {
      {"equal", "abc", "abc", 0},
      {"prefix first", "ab", "abc", -1},
      {"ascii", "b", "a", 1},
      {"upper before lower", "Z", "a", -1},
      // U+FF5E is a single unit 0xFF5E; U+1F600 starts with 0xD83D, so it sorts first in UTF-16 although its
      // code point (and its UTF-8 bytes) are larger.
      {"pair sorts before high BMP", Grin, "\xEF\xBD\x9E", -1},
      {"shared lead byte", "\xC3\xA9", "\xC3\xA8", 1},
      {"lone high before its pair", LoneHigh, Grin, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = Utf16::CompareOrdinal(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
    const int reverse = Utf16::CompareOrdinal(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
  }
}

TEST(Utf16Test, TrimCutsWhiteSpaceAtBothEndsAndKeepsTheInsideAsItIs) {
  // Every white-space character of the platform's text type, each a single unit.
  std::string white;
  for (const uint32_t c : {0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x2005u, 0x200Au,
                           0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u}) {
    Utf16::AppendCodePoint(white, c);
  }
  struct Case { const char* name; std::string text; std::string trimmed; };
  const Case cases[] = {
      {"empty", "", ""},
      {"nothing to cut", "a b", "a b"},
      {"every white-space character at both ends", white + "a" + white + "b" + white, "a" + white + "b"},
      {"only white space", white, ""},
      // Zero-width space, word joiner and the byte order mark are not white space.
      {"zero-width characters stay", "\xE2\x80\x8B" "a\xEF\xBB\xBF", "\xE2\x80\x8B" "a\xEF\xBB\xBF"},
      {"bytes that are not UTF-8 stay as they are", " \xFF" "a\xC0\xAF ", "\xFF" "a\xC0\xAF"},
      {"a pair in two halves stays as written", "\t" + LoneHigh + LoneLow + "\t", LoneHigh + LoneLow},
      {"supplementary characters stay", " " + Grin + " ", Grin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16::Trim(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace Velmora::Sdk
