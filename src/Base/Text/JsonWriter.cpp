#include "Base/Text/JsonWriter.h"

#include <cassert>
#include <charconv>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Sdk {
namespace {

// True for the bytes Escape must rewrite. Every such byte is ASCII, so working on UTF-8 bytes is the same as
// working on UTF-16 code units, and all other bytes (non-ASCII included) pass through untouched.
inline bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void JsonWriter::BeforeValue() {
  if (open.empty()) {
    assert(out.empty() && "JsonWriter holds one value at the top; open an array for more");
    return;
  }
  Open& top = open.back();
  if (top.kind == '{') {
    assert(keyWritten && "a member's value needs its Key first");
    keyWritten = false;
    return;
  }
  if (top.any) out.push_back(',');
  top.any = true;
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out.push_back('{');
  open.push_back({'{', false});
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  assert(!open.empty() && open.back().kind == '{' && !keyWritten && "EndObject without an open object");
  open.pop_back();
  out.push_back('}');
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out.push_back('[');
  open.push_back({'[', false});
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  assert(!open.empty() && open.back().kind == '[' && "EndArray without an open array");
  open.pop_back();
  out.push_back(']');
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  assert(!open.empty() && open.back().kind == '{' && !keyWritten && "Key outside an object");
  if (open.back().any) out.push_back(',');
  open.back().any = true;
  out.push_back('"');
  AppendEscaped(out, key);
  out += "\":";
  keyWritten = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  out.push_back('"');
  AppendEscaped(out, value);
  out.push_back('"');
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::Double(double value) {
  BeforeValue();
  out += std::isfinite(value) ? FormatDouble(value) : "null";
  return *this;
}

JsonWriter& JsonWriter::Float(float value) {
  BeforeValue();
  out += std::isfinite(value) ? FormatFloat(value) : "null";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out += "null";
  return *this;
}

JsonWriter& JsonWriter::RawValue(std::string_view json) {
  BeforeValue();
  out += json;
  return *this;
}

void JsonWriter::OpenObjectForMember() {
  if (open.empty() && out.empty()) BeginObject();
}

JsonWriter& JsonWriter::Text(std::string_view key, std::string_view value) {
  OpenObjectForMember();
  return Key(key).String(value);
}

JsonWriter& JsonWriter::Bool(std::string_view key, bool value) {
  OpenObjectForMember();
  return Key(key).Bool(value);
}

JsonWriter& JsonWriter::Int(std::string_view key, int64_t value) {
  OpenObjectForMember();
  return Key(key).Int(value);
}

JsonWriter& JsonWriter::Raw(std::string_view key, std::string_view json) {
  OpenObjectForMember();
  return Key(key).RawValue(json);
}

std::string JsonWriter::Finish() {
  if (open.empty() && out.empty()) BeginObject();
  while (!open.empty()) {
    if (open.back().kind == '{') {
      assert(!keyWritten && "Finish after a Key without its value");
      EndObject();
    } else {
      EndArray();
    }
  }
  return out;
}

std::string JsonWriter::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

void JsonWriter::AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  size_t runStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!NeedsEscape(c)) continue;
    out.append(text.data() + runStart, i - runStart);
    runStart = i + 1;
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: {
        const char escaped[6] = {'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0x0F]};
        out.append(escaped, sizeof escaped);
        break;
      }
    }
  }
  out.append(text.data() + runStart, text.size() - runStart);
}

#if defined(__SSE2__)
// Set bits of a 16-bit mask, without relying on a population-count instruction the target may lack.
static inline size_t BitCount16(unsigned mask) {
  mask = mask - ((mask >> 1) & 0x5555u);
  mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
  mask = (mask + (mask >> 4)) & 0x0F0Fu;
  return (mask + (mask >> 8)) & 0x1Fu;
}
#endif

size_t JsonWriter::EscapedLength(std::string_view text) {
  // Bytes added by the escape of c: one for the two-character forms, five for \u00XX.
  auto extra = [](unsigned char c) -> size_t {
    if (!NeedsEscape(c)) return 0;
    switch (c) {
      case '\b': case '\t': case '\n': case '\f': case '\r': case '"': case '\\': return 1;
      default: return 5;
    }
  };
  size_t length = text.size();
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // Snapshot texts are long runs of plain bytes: sixteen at a time are skipped while none needs an escape.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(chunk, control), chunk);  // unsigned c <= 0x1F
    const __m128i pair = _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash));
    // Quotes and backslashes (frequent in record text) each add one; control bytes are rare and looked at
    // one by one.
    length += BitCount16(static_cast<unsigned>(_mm_movemask_epi8(pair)));
    for (unsigned controls = static_cast<unsigned>(_mm_movemask_epi8(low)); controls != 0; controls &= controls - 1) {
      length += extra(static_cast<unsigned char>(p[__builtin_ctz(controls)]));
    }
  }
#endif
  for (; p < end; ++p) length += extra(static_cast<unsigned char>(*p));
  return length;
}

// The shortest text that reads back to the same value. Negative zero is the one value whose shortest text
// ("-0") reads back as something else (the integer 0), so it keeps a decimal point.
std::string JsonWriter::FormatDouble(double value) {
  if (value == 0 && std::signbit(value)) return "-0.0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string JsonWriter::FormatFloat(float value) {
  if (value == 0 && std::signbit(value)) return "-0.0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace Velmora::Sdk
