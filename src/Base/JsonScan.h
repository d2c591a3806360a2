#pragma once
// The byte-level pieces of the JSON grammar shared by MiniJson's readers and by readers of one fixed layout
// that must accept exactly what MiniJson accepts (whitespace, the end of a plain string run, hex digits, the
// characters a number may hold).

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Sdk::JsonScan {

inline bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first '"' or '\\' in [p, end) (with Controls, also the first byte below 0x20), or end.
template <bool Controls>
inline const char* FindStringStop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  const auto hits = [&](const __m128i chunk) {
    __m128i found = _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash));
    if constexpr (Controls) found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_min_epu8(chunk, control), chunk));
    return found;
  };
  // Most strings (keys, names, numbers as text) end within their first sixteen bytes.
  if (end - p >= 16) {
    const int mask = _mm_movemask_epi8(hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
  // Long plain runs (key blobs, escaped record text) are skipped 64 bytes per step.
  while (end - p >= 64) {
    const __m128i a = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m128i b = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    const __m128i c = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
    const __m128i d = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
    p += 64;
  }
  while (end - p >= 16) {
    const int mask = _mm_movemask_epi8(hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != '"' && *p != '\\' && !(Controls && static_cast<unsigned char>(*p) < 0x20)) ++p;
  return p;
}

inline const char* FindQuoteOrBackslash(const char* p, const char* end) { return FindStringStop<false>(p, end); }

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace Velmora::Sdk::JsonScan
