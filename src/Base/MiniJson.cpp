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
#include <tuple>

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

// Where a building reader gathers the entries of the arrays and objects it is inside of. One per thread, kept
// between parses so that reading a small document allocates only the nodes it returns.
struct ReaderStacks {
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;
};

thread_local ReaderStacks readerStacks;

// Stacks larger than this are given back after a parse instead of being kept for the next one.
constexpr size_t KeptStackBytes = 1u << 20;

}  // namespace

// With Build false the reader only checks the grammar: it walks the same rules and fails with the same texts,
// but keeps no tree, so checking a large text costs a scan rather than a copy.
template <bool Build>
class BasicJsonReader {
 public:
  explicit BasicJsonReader(std::string_view json)
      : begin(json.data()), p(json.data()), end(json.data() + json.size()) {
    if constexpr (Build) {
      scratchStack = &readerStacks;
      itemsBase = scratchStack->items.size();
      membersBase = scratchStack->members.size();
    }
  }

  // A failed parse leaves its partial entries on the stacks; they go here. The outermost reader also gives
  // back stacks that a very large document made large.
  ~BasicJsonReader() {
    if constexpr (Build) {
      std::vector<JsonValue>& items = scratchStack->items;
      std::vector<JsonMember>& members = scratchStack->members;
      items.resize(itemsBase);
      members.resize(membersBase);
      if (items.empty() && items.capacity() * sizeof(JsonValue) > KeptStackBytes) std::vector<JsonValue>().swap(items);
      if (members.empty() && members.capacity() * sizeof(JsonMember) > KeptStackBytes) {
        std::vector<JsonMember>().swap(members);
      }
    }
  }
  BasicJsonReader(const BasicJsonReader&) = delete;
  BasicJsonReader& operator=(const BasicJsonReader&) = delete;

  size_t EscapeExtra() const { return escapeExtra; }

  JsonValue ParseDocument() {
    JsonValue value = ReadValue(0);
    SkipWhitespace();
    if (p != end) Fail("trailing characters at ", p);
    return value;
  }

 private:
  // Objects with more members than this get a hash index for spotting repeated keys.
  static constexpr size_t LinearDedupeLimit = 12;

  [[noreturn]] void Fail(const char* message) { throw JsonParseError(message); }
  [[noreturn]] void Fail(const char* message, const char* at) {
    const size_t index = Utf16::Length(std::string_view(begin, static_cast<size_t>(at - begin)));
    throw JsonParseError(std::string(message) + std::to_string(index));
  }

  void SkipWhitespace() {
    // Compact documents have none: one comparison settles that (every whitespace byte is at most ' ').
    while (p < end && static_cast<unsigned char>(*p) <= ' ' && IsWhitespace(*p)) {
      if constexpr (!Build) escapeExtra += *p != ' ' ? 1 : 0;  // tab, line feed and return escape to two bytes
      ++p;
    }
  }

  JsonValue ReadValue(int depth) {
    if (depth > MiniJson::MaxDepth) Fail("json nesting is too deep");
    SkipWhitespace();
    if (p == end) Fail("unexpected end of json");
    switch (*p) {
      case '"': {
        JsonValue v;
        const std::string_view text = ReadString();
        if constexpr (Build) {
          new (&v.storage.stringValue) std::string(text);
          v.kind = JsonValue::Kind::String;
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
    if constexpr (Build) {
      new (&node.storage.items) std::vector<JsonValue>();
      node.kind = JsonValue::Kind::Array;
    }
    if (p < end && *p == ']') {
      ++p;
      return node;
    }
    // Items gather on the shared stack (nested arrays above them) and move into a vector of the exact size
    // once the array closes: one allocation per array, however long.
    [[maybe_unused]] const size_t base = Build ? scratchStack->items.size() : 0;
    while (true) {
      if constexpr (Build) {
        scratchStack->items.push_back(ReadValue(depth));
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
        if constexpr (Build) MoveTop(scratchStack->items, base, node.storage.items);
        return node;
      }
      Fail("unexpected character in array at ", p);
    }
  }

  JsonValue ReadObject(int depth) {
    ++p;  // '{'
    SkipWhitespace();
    JsonValue node;
    if constexpr (Build) {
      new (&node.storage.members) std::vector<JsonMember>();
      node.kind = JsonValue::Kind::Object;
    }
    if (p < end && *p == '}') {
      ++p;
      return node;
    }
    // Members gather on the shared stack like array items. Positions are kept relative to base because
    // nested objects may grow (and move) the stack while a value is read.
    [[maybe_unused]] const size_t base = Build ? scratchStack->members.size() : 0;
    std::vector<uint32_t> index;  // open-addressed slots of member positions + 1, built once the object is large
    uint64_t seenKeys = 0;        // a bit per key shape seen so far (KeyBit): most new keys need no comparison
    while (true) {
      SkipWhitespace();
      if (p == end || *p != '"') Fail("object key must be a string at ", p);
      if constexpr (Build) {
        // The key is read straight into a new top member; a repeated key drops it again and the value goes
        // to the member that holds the key already (last value wins, first position stays).
        std::vector<JsonMember>& members = scratchStack->members;
        members.emplace_back(std::piecewise_construct, std::forward_as_tuple(ReadString()), std::forward_as_tuple());
        size_t slot = FindEarlier(members, base, index, seenKeys);
        if (slot != NoMember) {
          members.pop_back();
        } else {
          slot = members.size() - 1 - base;
        }
        SkipWhitespace();
        if (p == end || *p != ':') Fail("missing ':' at ", p);
        ++p;
        JsonValue value = ReadValue(depth);
        scratchStack->members[base + slot].second = std::move(value);
      } else {
        ReadString();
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
        if constexpr (Build) MoveTop(scratchStack->members, base, node.storage.members);
        return node;
      }
      Fail("unexpected character in object at ", p);
    }
  }

  // Moves the entries of stack from base up into out (sized exactly) and drops them from the stack.
  template <class T>
  static void MoveTop(std::vector<T>& stack, size_t base, std::vector<T>& out) {
    out.reserve(stack.size() - base);
    out.insert(out.end(), std::make_move_iterator(stack.begin() + static_cast<std::ptrdiff_t>(base)),
               std::make_move_iterator(stack.end()));
    stack.resize(base);
  }

  static constexpr size_t NoMember = static_cast<size_t>(-1);

  static size_t HashKey(const std::string& key) { return std::hash<std::string_view>()(key); }

  // Indexes the first count members from base.
  static void Rebuild(std::vector<uint32_t>& index, const std::vector<JsonMember>& members, size_t base,
                      size_t count, size_t slots) {
    index.assign(slots, 0);
    const size_t mask = slots - 1;
    for (uint32_t i = 0; i < count; ++i) {
      size_t slot = HashKey(members[base + i].first) & mask;
      while (index[slot] != 0) slot = (slot + 1) & mask;
      index[slot] = i + 1;
    }
  }

  // One of 64 bits for a key, from its length and its first and last bytes. Two keys with different bits
  // differ, so a key whose bit no earlier key of the object set needs no comparison at all.
  static uint64_t KeyBit(const std::string& key) {
    if (key.empty()) return 1;
    const size_t mix = key.size() * 7 + static_cast<unsigned char>(key.front()) * 3 + static_cast<unsigned char>(key.back());
    return uint64_t{1} << (mix & 63);
  }

  // The position (from base) of an earlier member with the same key as the top one, or NoMember (then the
  // top member is recorded in the index, when there is one).
  static size_t FindEarlier(const std::vector<JsonMember>& members, size_t base, std::vector<uint32_t>& index,
                            uint64_t& seenKeys) {
    const size_t last = members.size() - 1 - base;
    const std::string& key = members.back().first;
    if (last < LinearDedupeLimit) {
      const uint64_t bit = KeyBit(key);
      const bool maybeSeen = (seenKeys & bit) != 0;
      seenKeys |= bit;
      if (!maybeSeen) return NoMember;
      for (size_t i = 0; i < last; ++i) {
        if (members[base + i].first == key) return i;
      }
      return NoMember;
    }
    if (index.empty()) Rebuild(index, members, base, last, 64);
    const size_t mask = index.size() - 1;
    size_t slot = HashKey(key) & mask;
    while (index[slot] != 0) {
      if (members[base + index[slot] - 1].first == key) return index[slot] - 1;
      slot = (slot + 1) & mask;
    }
    if ((last + 1) * 2 > index.size()) {
      Rebuild(index, members, base, last + 1, index.size() * 2);
    } else {
      index[slot] = static_cast<uint32_t>(last + 1);
    }
    return NoMember;
  }

  // Reads a string: its bytes in the document when it has no escapes, else its decoded text in the reused
  // buffer (valid until the next string is read). Callers build their std::string from it in one step.
  std::string_view ReadString() {
    if constexpr (!Build) {
      CheckString();
      return {};
    }
    ++p;  // opening quote
    const char* runStart = p;
    const char* stop = FindQuoteOrBackslash(p, end);
    if (stop == end) Fail("unterminated string");
    if (*stop == '"') {
      p = stop + 1;
      return std::string_view(runStart, static_cast<size_t>(stop - runStart));
    }
    scratch.clear();
    while (true) {
      AppendRaw(runStart, stop);
      if (stop == end) Fail("unterminated string");
      if (*stop == '"') {
        p = stop + 1;
        return scratch;
      }
      p = stop + 1;  // past the backslash
      ReadEscape();
      runStart = p;
      stop = FindQuoteOrBackslash(p, end);
    }
  }

  // Checks a string without decoding it, and counts what escaping its bytes (quotes included) as a JSON
  // string value adds: one per quote and backslash, one per control byte with a two-character escape, five
  // per other control byte.
  void CheckString() {
    ++p;  // opening quote
    escapeExtra += 2;  // both quotes
    while (true) {
      const char* stop = FindStringStop<true>(p, end);
      if (stop == end) Fail("unterminated string");
      const auto c = static_cast<unsigned char>(*stop);
      p = stop + 1;
      if (c == '"') return;
      if (c == '\\') {
        escapeExtra += p < end && (*p == '"' || *p == '\\') ? 2 : 1;
        ReadEscape();
        scratch.clear();
        continue;
      }
      escapeExtra += c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' ? 1 : 5;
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
  ReaderStacks* scratchStack = nullptr;
  // Checking reader only: bytes the JSON writer's escaping adds to the text read so far.
  size_t escapeExtra = 0;
  size_t itemsBase = 0;
  size_t membersBase = 0;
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

bool MiniJson::IsObjectText(std::string_view json, size_t* escapedLength) {
  size_t first = 0;
  while (first < json.size() && IsWhitespace(json[first])) ++first;
  if (first == json.size() || json[first] != '{') return false;
  try {
    BasicJsonReader<false> reader(json);
    reader.ParseDocument();
    if (escapedLength != nullptr) *escapedLength = json.size() + reader.EscapeExtra();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Velmora::Sdk
