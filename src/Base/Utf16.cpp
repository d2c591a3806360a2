#include "Base/Utf16.h"

// One decoder serves every helper: it walks the bytes as generalised UTF-8 (surrogates encoded in three bytes
// are accepted, so WTF-8 round-trips) and yields one or two code units per character, or U+FFFD for each byte
// that does not start a well-formed sequence. ASCII runs take a fast path everywhere, since almost all text the
// game handles is ASCII.

namespace Velmora::Sdk::Utf16 {
namespace {

constexpr char16_t Replacement = 0xFFFD;

// One decoded character: its code point and the number of bytes it took (1 for an invalid byte, whose code
// point is then U+FFFD).
struct Decoded {
  uint32_t codePoint;
  size_t bytes;
};

inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

Decoded DecodeAt(std::string_view text, size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const unsigned char b0 = s[i];
  if (b0 < 0x80) return {b0, 1};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (i + 1 < n && IsContinuation(s[i + 1])) return {(uint32_t(b0 & 0x1F) << 6) | (s[i + 1] & 0x3F), 2};
    return {Replacement, 1};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (i + 2 < n && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2])) {
      // E0 needs A0..BF as its second byte (no overlong forms); surrogates (ED A0..BF) are kept on purpose.
      if (b0 == 0xE0 && s[i + 1] < 0xA0) return {Replacement, 1};
      return {(uint32_t(b0 & 0x0F) << 12) | (uint32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), 3};
    }
    return {Replacement, 1};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (i + 3 < n && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2]) && IsContinuation(s[i + 3])) {
      if (b0 == 0xF0 && s[i + 1] < 0x90) return {Replacement, 1};
      if (b0 == 0xF4 && s[i + 1] > 0x8F) return {Replacement, 1};
      return {(uint32_t(b0 & 0x07) << 18) | (uint32_t(s[i + 1] & 0x3F) << 12) | (uint32_t(s[i + 2] & 0x3F) << 6) |
                  (s[i + 3] & 0x3F),
              4};
    }
    return {Replacement, 1};
  }
  return {Replacement, 1};
}

inline size_t UnitsOf(uint32_t codePoint) { return codePoint >= 0x10000 ? 2 : 1; }

// The code units of one code point; returns how many were written.
inline int ToUnits(uint32_t codePoint, char16_t out[2]) {
  if (codePoint >= 0x10000) {
    const uint32_t v = codePoint - 0x10000;
    out[0] = char16_t(0xD800 + (v >> 10));
    out[1] = char16_t(0xDC00 + (v & 0x3FF));
    return 2;
  }
  out[0] = char16_t(codePoint);
  return 1;
}

}  // namespace

std::u16string FromUtf8(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      units.push_back(char16_t(b));
      ++i;
      continue;
    }
    const Decoded d = DecodeAt(text, i);
    char16_t pair[2];
    const int count = ToUnits(d.codePoint, pair);
    units.append(pair, static_cast<size_t>(count));
    i += d.bytes;
  }
  return units;
}

void AppendCodePoint(std::string& out, uint32_t codePoint) {
  if (codePoint > 0x10FFFF) codePoint = Replacement;
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

std::string ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendCodePoint(out, 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendCodePoint(out, u);
    }
  }
  return out;
}

size_t Length(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++count;
      ++i;
      continue;
    }
    const Decoded d = DecodeAt(text, i);
    count += UnitsOf(d.codePoint);
    i += d.bytes;
  }
  return count;
}

std::string Prefix(std::string_view text, size_t maxUnits) {
  size_t units = 0;
  size_t i = 0;
  while (i < text.size() && units < maxUnits) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    const Decoded d = DecodeAt(text, i);
    const size_t needed = UnitsOf(d.codePoint);
    if (units + needed > maxUnits) {
      // Only the high half of a surrogate pair fits: keep it as a lone surrogate.
      std::string out(text.substr(0, i));
      AppendCodePoint(out, 0xD800 + ((d.codePoint - 0x10000) >> 10));
      return out;
    }
    units += needed;
    i += d.bytes;
  }
  return std::string(text.substr(0, i));
}

int CompareOrdinal(std::string_view a, std::string_view b) {
  // Skip the common byte prefix, then back up to the start of the character it may end inside.
  size_t common = 0;
  const size_t limit = a.size() < b.size() ? a.size() : b.size();
  while (common < limit && a[common] == b[common]) ++common;
  if (common == a.size() && common == b.size()) return 0;
  // A byte that is not a continuation byte never lies inside a well-formed sequence, so decoding both texts
  // from the nearest such byte at or before the cut gives their true units from there on.
  auto continuesAt = [](std::string_view t, size_t k) {
    return k < t.size() && IsContinuation(static_cast<unsigned char>(t[k]));
  };
  while (common > 0 && (continuesAt(a, common) || continuesAt(b, common))) --common;
  size_t i = common;
  size_t j = common;
  char16_t ua[2];
  char16_t ub[2];
  int na = 0, ia = 0, nb = 0, ib = 0;
  while (true) {
    if (ia == na) {
      if (i >= a.size()) {
        na = 0;
      } else {
        const Decoded d = DecodeAt(a, i);
        na = ToUnits(d.codePoint, ua);
        i += d.bytes;
      }
      ia = 0;
    }
    if (ib == nb) {
      if (j >= b.size()) {
        nb = 0;
      } else {
        const Decoded d = DecodeAt(b, j);
        nb = ToUnits(d.codePoint, ub);
        j += d.bytes;
      }
      ib = 0;
    }
    if (na == 0 || nb == 0) {
      if (na == 0 && nb == 0) return 0;
      return na == 0 ? -1 : 1;
    }
    if (ua[ia] != ub[ib]) return ua[ia] < ub[ib] ? -1 : 1;
    ++ia;
    ++ib;
  }
}

bool IsWhiteSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Cuts the bytes of the text itself rather than converting it to units and back, so whatever lies inside
// (bytes that are not UTF-8, a pair written as two halves) comes out exactly as it went in. Every white-space
// character is a single unit, so a character is white space when its code point is.
std::string Trim(std::string_view text) {
  const auto isWhiteAt = [&](size_t i, size_t& bytes) {
    const Decoded d = DecodeAt(text, i);
    bytes = d.bytes;
    return d.codePoint < 0x10000 && IsWhiteSpace(static_cast<char16_t>(d.codePoint));
  };
  size_t begin = 0;
  size_t bytes = 0;
  while (begin < text.size() && isWhiteAt(begin, bytes)) begin += bytes;
  size_t end = begin;
  for (size_t i = begin; i < text.size(); i += bytes) {
    if (!isWhiteAt(i, bytes)) end = i + bytes;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace Velmora::Sdk::Utf16
