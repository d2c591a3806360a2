#pragma once
// Text is UTF-8 in std::string. Where the game counts, cuts, hashes or orders text in UTF-16 code units, it
// goes through these helpers so results are exact for every input. Lone surrogates (which JSON "\u" escapes
// can produce) are kept as their 3-byte WTF-8 form and come back out as the same single code unit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Sdk::Utf16 {

// The UTF-16 code units of a UTF-8/WTF-8 text. Invalid bytes decode as U+FFFD, one unit per bad byte.
std::u16string FromUtf8(std::string_view text);
// The WTF-8 text of a sequence of code units: pairs become 4-byte sequences, lone surrogates 3-byte ones.
std::string ToUtf8(std::u16string_view units);
// Appends the WTF-8 form of one code point (a lone surrogate included) to out.
void AppendCodePoint(std::string& out, uint32_t codePoint);
// Number of UTF-16 code units in the text.
size_t Length(std::string_view text);
// The first maxUnits code units of the text (a surrogate pair cut in half keeps its lone high half).
std::string Prefix(std::string_view text, size_t maxUnits);
// Ordinal comparison of two texts by UTF-16 code units: <0, 0, >0.
int CompareOrdinal(std::string_view a, std::string_view b);

// White space as the platform's text type classifies it: ASCII controls and space, NEL, no-break space and the
// Unicode space separators.
bool IsWhiteSpace(char16_t unit);
// The text without leading and trailing white space (IsWhiteSpace); the inside is kept as it is.
std::string Trim(std::string_view text);

// Strict-weak ordering by UTF-16 code units, for sorted containers.
struct OrdinalLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareOrdinal(a, b) < 0; }
};

}  // namespace Velmora::Sdk::Utf16
