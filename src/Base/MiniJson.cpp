#include "Base/MiniJson.h"

// The reader is a single left-to-right pass over the bytes with recursion bounded by the nesting limit. It is
// on the hot path of every snapshot, event and save read, so it avoids the usual costs of a naive tree builder:
// strings are scanned sixteen bytes at a time for the only two bytes that end a plain run ('"' and '\\') and a
// string without escapes is copied out in one piece; escaped strings are decoded into one reused buffer; nodes
// are small tagged unions moved, never copied, into their parents; objects keep a member vector and dedupe
// repeated keys with a linear scan while small and an index once large. Positions are kept as byte offsets;
// only an error text converts its offset to UTF-16 code units (the unit the error texts speak in).

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "Base/OneLine.h"
#include "Base/Utf16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora::Sdk {

// ---- JsonValue -------------------------------------------------------------------------------------------

void JsonValue::CopyFrom(const JsonValue& other) {
  switch (other.kind) {
    case Kind::String: new (&storage.stringValue) std::string(other.storage.stringValue); break;
    case Kind::Array: new (&storage.items) std::vector<JsonValue>(other.storage.items); break;
    case Kind::Object: new (&storage.members) std::vector<JsonMember>(other.storage.members); break;
    case Kind::Bool: storage.boolValue = other.storage.boolValue; break;
    case Kind::Float: storage.floatValue = other.storage.floatValue; break;
    default: storage.intValue = other.storage.intValue; break;
  }
  kind = other.kind;
}

JsonValue::JsonValue(const JsonValue& other) { CopyFrom(other); }

JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) {
    JsonValue copy(other);
    Destroy();
    MoveFrom(copy);
  }
  return *this;
}

JsonValue JsonValue::MakeBool(bool value) {
  JsonValue v;
  v.kind = Kind::Bool;
  v.storage.boolValue = value;
  return v;
}

JsonValue JsonValue::MakeInt(int64_t value) {
  JsonValue v;
  v.kind = Kind::Int;
  v.storage.intValue = value;
  return v;
}

JsonValue JsonValue::MakeFloat(double value) {
  JsonValue v;
  v.kind = Kind::Float;
  v.storage.floatValue = value;
  return v;
}

JsonValue JsonValue::MakeString(std::string value) {
  JsonValue v;
  new (&v.storage.stringValue) std::string(std::move(value));
  v.kind = Kind::String;
  return v;
}

JsonValue JsonValue::MakeArray(std::vector<JsonValue> items) {
  JsonValue v;
  new (&v.storage.items) std::vector<JsonValue>(std::move(items));
  v.kind = Kind::Array;
  return v;
}

JsonValue JsonValue::MakeObject(std::vector<JsonMember> members) {
  std::vector<JsonMember> unique;
  unique.reserve(members.size());
  for (JsonMember& member : members) {
    bool replaced = false;
    for (JsonMember& existing : unique) {
      if (existing.first == member.first) {
        existing.second = std::move(member.second);
        replaced = true;
        break;
      }
    }
    if (!replaced) unique.push_back(std::move(member));
  }
  JsonValue v;
  new (&v.storage.members) std::vector<JsonMember>(std::move(unique));
  v.kind = Kind::Object;
  return v;
}

bool JsonValue::BoolValue() const { return kind == Kind::Bool && storage.boolValue; }

int64_t JsonValue::IntValue() const { return kind == Kind::Int ? storage.intValue : 0; }

double JsonValue::FloatValue() const { return kind == Kind::Float ? storage.floatValue : 0.0; }

const std::string& JsonValue::StringValue() const {
  static const std::string Empty;
  return kind == Kind::String ? storage.stringValue : Empty;
}

const std::vector<JsonValue>& JsonValue::Items() const {
  static const std::vector<JsonValue> Empty;
  return kind == Kind::Array ? storage.items : Empty;
}

const std::vector<JsonMember>& JsonValue::Members() const {
  static const std::vector<JsonMember> Empty;
  return kind == Kind::Object ? storage.members : Empty;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  for (const JsonMember& member : storage.members) {
    if (member.first.size() == key.size() && std::memcmp(member.first.data(), key.data(), key.size()) == 0) {
      return &member.second;
    }
  }
  return nullptr;
}

// ---- Reader ----------------------------------------------------------------------------------------------

namespace {

inline bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first '"' or '\\' in [p, end), or end.
inline const char* FindQuoteOrBackslash(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  // Long plain runs (key blobs, escaped record text) are skipped 64 bytes per step.
  while (end - p >= 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, quote), _mm_cmpeq_epi8(a, backslash)),
                     _mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, quote), _mm_cmpeq_epi8(c, backslash)),
                     _mm_or_si128(_mm_cmpeq_epi8(d, quote), _mm_cmpeq_epi8(d, backslash))));
    if (_mm_movemask_epi8(hits) != 0) break;
    p += 64;
  }
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != '"' && *p != '\\') ++p;
  return p;
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

inline bool IsHighSurrogateTail(const std::string& out) {
  const size_t n = out.size();
  return n >= 3 && static_cast<unsigned char>(out[n - 3]) == 0xED &&
         (static_cast<unsigned char>(out[n - 2]) & 0xF0) == 0xA0 &&
         (static_cast<unsigned char>(out[n - 1]) & 0xC0) == 0x80;
}

// The code unit of the lone high surrogate at the end of out (IsHighSurrogateTail must hold).
inline uint32_t HighSurrogateTail(const std::string& out) {
  const size_t n = out.size();
  return 0xD000 | ((static_cast<unsigned char>(out[n - 2]) & 0x3F) << 6) |
         (static_cast<unsigned char>(out[n - 1]) & 0x3F);
}

// Appends one UTF-16 code unit; a low surrogate right after a lone high surrogate joins it into one
// supplementary character, so an escaped pair reads as the character it spells.
void AppendCodeUnit(std::string& out, uint32_t unit) {
  if (unit >= 0xDC00 && unit <= 0xDFFF && IsHighSurrogateTail(out)) {
    const uint32_t high = HighSurrogateTail(out);
    out.resize(out.size() - 3);
    Utf16::AppendCodePoint(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
    return;
  }
  Utf16::AppendCodePoint(out, unit);
}

// Reads a double the way the number rule asks: '.' as decimal point, optional exponent, locale-independent.
// Values too small for a double read as the nearest representable value; values too large fail.
bool ParseDouble(const char* first, const char* last, double& out) {
  const auto result = std::from_chars(first, last, out);
  if (result.ec == std::errc() && result.ptr == last) return true;
  if (result.ec != std::errc::result_out_of_range || result.ptr != last) return false;
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  const std::string text(first, last);
  char* endPtr = nullptr;
  const double value = strtod_l(text.c_str(), &endPtr, cLocale);
  if (endPtr != text.c_str() + text.size()) return false;
  if (value == std::numeric_limits<double>::infinity() || value == -std::numeric_limits<double>::infinity()) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

// With Build false the reader only checks the grammar: it walks the same rules and fails with the same texts,
// but keeps no tree, so checking a large text costs a scan rather than a copy.
template <bool Build>
class BasicJsonReader {
 public:
  explicit BasicJsonReader(std::string_view json)
      : begin(json.data()), p(json.data()), end(json.data() + json.size()) {}

  JsonValue ParseDocument() {
    JsonValue value = ReadValue(0);
    SkipWhitespace();
    if (p != end) Fail("trailing characters at ", p);
    return value;
  }

 private:
  // Objects with more members than this get a hash index for spotting repeated keys.
  static constexpr size_t LinearDedupeLimit = 12;
  // First allocation of an array's or object's vector: most have only a few entries.
  static constexpr size_t InitialCapacity = 4;

  [[noreturn]] void Fail(const char* message) { throw JsonParseError(message); }
  [[noreturn]] void Fail(const char* message, const char* at) {
    const size_t index = Utf16::Length(std::string_view(begin, static_cast<size_t>(at - begin)));
    throw JsonParseError(std::string(message) + std::to_string(index));
  }

  void SkipWhitespace() {
    while (p < end && IsWhitespace(*p)) ++p;
  }

  JsonValue ReadValue(int depth) {
    if (depth > MiniJson::MaxDepth) Fail("json nesting is too deep");
    SkipWhitespace();
    if (p == end) Fail("unexpected end of json");
    switch (*p) {
      case '"': {
        JsonValue v;
        if constexpr (Build) {
          new (&v.storage.stringValue) std::string();
          v.kind = JsonValue::Kind::String;
          ReadStringInto(&v.storage.stringValue);
        } else {
          ReadStringInto(nullptr);
        }
        return v;
      }
      case '[': return ReadArray(depth + 1);
      case '{': return ReadObject(depth + 1);
      case 't': ReadLiteral("true", "expected true at "); return JsonValue::MakeBool(true);
      case 'f': ReadLiteral("false", "expected false at "); return JsonValue::MakeBool(false);
      case 'n': ReadLiteral("null", "expected null at "); return JsonValue();
      default: return ReadNumber();
    }
  }

  void ReadLiteral(std::string_view literal, const char* message) {
    if (static_cast<size_t>(end - p) < literal.size() || std::memcmp(p, literal.data(), literal.size()) != 0) {
      Fail(message, p);
    }
    p += literal.size();
  }

  JsonValue ReadArray(int depth) {
    ++p;  // '['
    SkipWhitespace();
    JsonValue node;
    std::vector<JsonValue>* items = nullptr;
    if constexpr (Build) {
      new (&node.storage.items) std::vector<JsonValue>();
      node.kind = JsonValue::Kind::Array;
      items = &node.storage.items;
    }
    if (p < end && *p == ']') {
      ++p;
      return node;
    }
    if constexpr (Build) items->reserve(InitialCapacity);
    while (true) {
      if constexpr (Build) {
        items->push_back(ReadValue(depth));
      } else {
        ReadValue(depth);
      }
      SkipWhitespace();
      if (p == end) Fail("unexpected end of array");
      const char c = *p;
      if (c == ',') {
        ++p;
        continue;
      }
      if (c == ']') {
        ++p;
        return node;
      }
      Fail("unexpected character in array at ", p);
    }
  }

  JsonValue ReadObject(int depth) {
    ++p;  // '{'
    SkipWhitespace();
    JsonValue node;
    std::vector<JsonMember>* members = nullptr;
    if constexpr (Build) {
      new (&node.storage.members) std::vector<JsonMember>();
      node.kind = JsonValue::Kind::Object;
      members = &node.storage.members;
    }
    if (p < end && *p == '}') {
      ++p;
      return node;
    }
    if constexpr (Build) members->reserve(InitialCapacity);
    std::vector<uint32_t> index;  // open-addressed slots of member positions + 1, built once the object is large
    while (true) {
      SkipWhitespace();
      if (p == end || *p != '"') Fail("object key must be a string at ", p);
      if constexpr (Build) {
        // The key is read straight into a new last member; a repeated key drops it again and the value goes
        // to the member that holds the key already (last value wins, first position stays).
        members->emplace_back();
        ReadStringInto(&members->back().first);
        const size_t existing = FindEarlier(*members, index);
        if (existing != NoMember) members->pop_back();
        SkipWhitespace();
        if (p == end || *p != ':') Fail("missing ':' at ", p);
        ++p;
        JsonValue value = ReadValue(depth);
        if (existing != NoMember) {
          (*members)[existing].second = std::move(value);
        } else {
          members->back().second = std::move(value);
        }
      } else {
        ReadStringInto(nullptr);
        SkipWhitespace();
        if (p == end || *p != ':') Fail("missing ':' at ", p);
        ++p;
        ReadValue(depth);
      }
      SkipWhitespace();
      if (p == end) Fail("unexpected end of object");
      const char c = *p;
      if (c == ',') {
        ++p;
        continue;
      }
      if (c == '}') {
        ++p;
        return node;
      }
      Fail("unexpected character in object at ", p);
    }
  }

  static constexpr size_t NoMember = static_cast<size_t>(-1);

  static size_t HashKey(const std::string& key) { return std::hash<std::string_view>()(key); }

  static void Rebuild(std::vector<uint32_t>& index, const std::vector<JsonMember>& members, size_t count,
                      size_t slots) {
    index.assign(slots, 0);
    const size_t mask = slots - 1;
    for (uint32_t i = 0; i < count; ++i) {
      size_t slot = HashKey(members[i].first) & mask;
      while (index[slot] != 0) slot = (slot + 1) & mask;
      index[slot] = i + 1;
    }
  }

  // The position of an earlier member with the same key as the last one, or NoMember (then the last member
  // is recorded in the index, when there is one).
  static size_t FindEarlier(const std::vector<JsonMember>& members, std::vector<uint32_t>& index) {
    const size_t last = members.size() - 1;
    const std::string& key = members[last].first;
    if (last < LinearDedupeLimit) {
      for (size_t i = 0; i < last; ++i) {
        if (members[i].first == key) return i;
      }
      return NoMember;
    }
    if (index.empty()) Rebuild(index, members, last, 64);
    const size_t mask = index.size() - 1;
    size_t slot = HashKey(key) & mask;
    while (index[slot] != 0) {
      if (members[index[slot] - 1].first == key) return index[slot] - 1;
      slot = (slot + 1) & mask;
    }
    if ((last + 1) * 2 > index.size()) {
      Rebuild(index, members, last + 1, index.size() * 2);
    } else {
      index[slot] = static_cast<uint32_t>(last + 1);
    }
    return NoMember;
  }

  // Reads a string into out, or only checks it when out is null.
  void ReadStringInto(std::string* out) {
    ++p;  // opening quote
    const char* runStart = p;
    const char* stop = FindQuoteOrBackslash(p, end);
    if (stop == end) Fail("unterminated string");
    if (*stop == '"') {
      p = stop + 1;
      if (out != nullptr) out->assign(runStart, stop);
      return;
    }
    // Escapes: decode into the reused buffer, then copy out once at the exact size.
    scratch.clear();
    while (true) {
      AppendRaw(runStart, stop);
      if (stop == end) Fail("unterminated string");
      if (*stop == '"') {
        p = stop + 1;
        if (out != nullptr) out->assign(scratch);
        return;
      }
      p = stop + 1;  // past the backslash
      ReadEscape();
      runStart = p;
      stop = FindQuoteOrBackslash(p, end);
    }
  }

  // Copies a run of plain bytes. A run that opens with a low surrogate's WTF-8 bytes right after an escaped
  // high surrogate joins it, as in AppendCodeUnit.
  void AppendRaw(const char* first, const char* last) {
    if (last - first >= 3 && static_cast<unsigned char>(first[0]) == 0xED &&
        (static_cast<unsigned char>(first[1]) & 0xF0) == 0xB0 && (static_cast<unsigned char>(first[2]) & 0xC0) == 0x80 &&
        IsHighSurrogateTail(scratch)) {
      const uint32_t low = 0xD000 | ((static_cast<unsigned char>(first[1]) & 0x3F) << 6) |
                           (static_cast<unsigned char>(first[2]) & 0x3F);
      AppendCodeUnit(scratch, low);
      first += 3;
    }
    scratch.append(first, last);
  }

  void ReadEscape() {
    if (p == end) Fail("unterminated escape");
    const char c = *p++;
    switch (c) {
      case '"': scratch.push_back('"'); return;
      case '\\': scratch.push_back('\\'); return;
      case '/': scratch.push_back('/'); return;
      case 'b': scratch.push_back('\b'); return;
      case 'f': scratch.push_back('\f'); return;
      case 'n': scratch.push_back('\n'); return;
      case 'r': scratch.push_back('\r'); return;
      case 't': scratch.push_back('\t'); return;
      case 'u': {
        if (end - p < 4) Fail("invalid unicode escape");
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = HexDigit(p[i]);
          if (digit < 0) Fail("invalid unicode escape");
          unit = (unit << 4) | static_cast<uint32_t>(digit);
        }
        p += 4;
        AppendCodeUnit(scratch, unit);
        return;
      }
      default: {
        // The escaped character is named whole, even when it is not ASCII.
        const char* charEnd = p;
        if (static_cast<unsigned char>(c) >= 0x80) {
          while (charEnd < end && (static_cast<unsigned char>(*charEnd) & 0xC0) == 0x80 && charEnd - p < 3) {
            ++charEnd;
          }
        }
        throw JsonParseError("unsupported escape: \\" + OneLine(std::string_view(p - 1, charEnd - (p - 1))));
      }
    }
  }

  JsonValue ReadNumber() {
    const char* start = p;
    bool floating = false;
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* digitsStart = p;
    // Fast path: plain digits.
    uint64_t magnitude = 0;
    int digitCount = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      if (digitCount < 19) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
      ++digitCount;
      ++p;
    }
    while (p < end && IsNumberChar(*p)) {
      floating = true;
      ++p;
    }
    if (p == start) Fail("invalid number at ", start);
    const bool negative = *start == '-';
    if (!floating && digitCount > 0 && digitCount < 19) {
      const int64_t value = static_cast<int64_t>(magnitude);
      return JsonValue::MakeInt(negative ? -value : value);
    }
    // A sign must be followed by something other than a second sign.
    if (digitsStart != start && digitsStart < p && (*digitsStart == '-' || *digitsStart == '+')) {
      FailNumber(start);
    }
    if (!floating) {
      int64_t value = 0;
      const char* first = *start == '+' ? digitsStart : start;
      const auto result = std::from_chars(first, p, value);
      if (result.ec == std::errc() && result.ptr == p) return JsonValue::MakeInt(value);
    }
    double value = 0;
    const char* first = *start == '+' ? digitsStart : start;
    if (first == p || !ParseDouble(first, p, value)) FailNumber(start);
    return JsonValue::MakeFloat(value);
  }

  [[noreturn]] void FailNumber(const char* start) {
    throw JsonParseError("invalid number: " + std::string(start, p));
  }

  const char* begin;
  const char* p;
  const char* end;
  std::string scratch;
};

bool MiniJson::TryParse(const std::string* json, JsonValue& value, std::string& error) {
  value = JsonValue();
  error.clear();
  if (json == nullptr) {
    error = "json is null";
    return false;
  }
  return TryParse(std::string_view(*json), value, error);
}

bool MiniJson::TryParse(std::string_view json, JsonValue& value, std::string& error) {
  value = JsonValue();
  error.clear();
  try {
    value = Parse(json);
    return true;
  } catch (const JsonParseError& failure) {
    error = failure.what();
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  value = JsonValue();
  return false;
}

JsonValue MiniJson::Parse(std::string_view json) {
  BasicJsonReader<true> reader(json);
  return reader.ParseDocument();
}

bool MiniJson::IsObjectText(std::string_view json) {
  size_t first = 0;
  while (first < json.size() && IsWhitespace(json[first])) ++first;
  if (first == json.size() || json[first] != '{') return false;
  try {
    BasicJsonReader<false> reader(json);
    reader.ParseDocument();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Velmora::Sdk
