#include "Base/JsonX.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Base/Utf16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Sdk {
namespace {

// True for the bytes Escape must rewrite. Every such byte is ASCII, so working on UTF-8 bytes is the same as
// working on UTF-16 code units, and all other bytes (non-ASCII included) pass through untouched.
inline bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void AppendCanonical(std::string& out, const JsonValue* value) {
  if (value == nullptr) {
    out += "null";
    return;
  }
  switch (value->GetKind()) {
    case JsonValue::Kind::Null: out += "null"; return;
    case JsonValue::Kind::Bool: out += value->BoolValue() ? "true" : "false"; return;
    case JsonValue::Kind::Int: {
      char buffer[24];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value->IntValue());
      out.append(buffer, result.ptr);
      return;
    }
    case JsonValue::Kind::Float: {
      // The reader never yields a non-finite number; one built by hand has no JSON form, so it is null.
      if (!std::isfinite(value->FloatValue())) {
        out += "null";
        return;
      }
      out += JsonX::FormatDouble(value->FloatValue());
      return;
    }
    case JsonValue::Kind::String:
      out.push_back('"');
      JsonX::AppendEscaped(out, value->StringValue());
      out.push_back('"');
      return;
    case JsonValue::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& item : value->Items()) {
        if (!first) out.push_back(',');
        first = false;
        AppendCanonical(out, &item);
      }
      out.push_back(']');
      return;
    }
    case JsonValue::Kind::Object: {
      const std::vector<JsonMember>& members = value->Members();
      std::vector<const JsonMember*> sorted;
      sorted.reserve(members.size());
      for (const JsonMember& member : members) sorted.push_back(&member);
      std::sort(sorted.begin(), sorted.end(), [](const JsonMember* a, const JsonMember* b) {
        return Utf16::CompareOrdinal(a->first, b->first) < 0;
      });
      out.push_back('{');
      bool first = true;
      for (const JsonMember* member : sorted) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('"');
        JsonX::AppendEscaped(out, member->first);
        out += "\":";
        AppendCanonical(out, &member->second);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

const JsonValue* JsonX::AsObject(const JsonValue* value) {
  return value != nullptr && value->IsObject() ? value : nullptr;
}

const JsonValue* JsonX::AsArray(const JsonValue* value) {
  return value != nullptr && value->IsArray() ? value : nullptr;
}

const std::string* JsonX::AsString(const JsonValue* value) {
  if (value == nullptr || !value->IsString() || value->StringValue().empty()) return nullptr;
  return &value->StringValue();
}

const JsonValue* JsonX::Get(const JsonValue* node, std::string_view key) {
  if (node == nullptr) return nullptr;
  const JsonValue* value = node->Find(key);
  if (value == nullptr || value->IsNull()) return nullptr;
  return value;
}

bool JsonX::Has(const JsonValue* node, std::string_view key) { return node != nullptr && node->Find(key) != nullptr; }

const std::string* JsonX::GetString(const JsonValue* node, std::string_view key) { return AsString(Get(node, key)); }

bool JsonX::TryGetInt(const JsonValue* value, int32_t& result) {
  result = 0;
  if (value == nullptr || !value->IsInt()) return false;
  const int64_t v = value->IntValue();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  result = static_cast<int32_t>(v);
  return true;
}

bool JsonX::TryGetLong(const JsonValue* value, int64_t& result) {
  result = 0;
  if (value == nullptr || !value->IsInt()) return false;
  result = value->IntValue();
  return true;
}

bool JsonX::TryGetBool(const JsonValue* value, bool& result) {
  result = false;
  if (value == nullptr || !value->IsBool()) return false;
  result = value->BoolValue();
  return true;
}

std::string JsonX::Canonicalize(const JsonValue* value) {
  std::string out;
  AppendCanonical(out, value);
  return out;
}

std::string JsonX::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

void JsonX::AppendEscaped(std::string& out, std::string_view text) {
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

size_t JsonX::EscapedLength(std::string_view text) {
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
    length += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(pair))));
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
std::string JsonX::FormatDouble(double value) {
  if (value == 0 && std::signbit(value)) return "-0.0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string JsonX::FormatFloat(float value) {
  if (value == 0 && std::signbit(value)) return "-0.0";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace Velmora::Sdk
