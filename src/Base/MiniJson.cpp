#include "Base/MiniJson.h"

// The reader is a single left-to-right pass over the bytes with recursion bounded by the nesting limit. It is
// on the hot path of every snapshot, event and save read, so it avoids the usual costs of a naive tree builder:
// strings are scanned sixteen bytes at a time for the only two bytes that end a plain run ('"' and '\\');
// entries wait on per-thread stacks with their strings as views (of the document, or of one reused buffer
// the escaped ones are decoded into), so each key and string is copied once, straight into the node that
// keeps it, and each container is allocated once at its exact size; nodes are small tagged unions moved,
// never copied, into their parents; objects dedupe repeated keys with a linear scan while small and an index
// once large. Positions are kept as byte offsets; only an error text converts its offset to UTF-16 code units
// (the unit the error texts speak in).

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <tuple>

#include "Base/JsonScan.h"
#include "Base/OneLine.h"
#include "Base/Utf16.h"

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

using JsonScan::FindQuoteOrBackslash;
using JsonScan::FindStringStop;
using JsonScan::HexDigit;
using JsonScan::IsNumberChar;
using JsonScan::IsWhitespace;

// floor is where the text being decoded starts in out: a tail before it belongs to another text.
inline bool IsHighSurrogateTail(const std::string& out, size_t floor) {
  const size_t n = out.size();
  return n >= floor + 3 && static_cast<unsigned char>(out[n - 3]) == 0xED &&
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
void AppendCodeUnit(std::string& out, size_t floor, uint32_t unit) {
  if (unit >= 0xDC00 && unit <= 0xDFFF && IsHighSurrogateTail(out, floor)) {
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

// What the number rule makes of the characters from start: where the number ends (start itself when no
// character belongs to it) and its value, or Bad when the consumed characters read as no number.
struct NumberRead {
  enum Kind : uint8_t { Bad, Int, Float };
  Kind kind = Bad;
  const char* stop = nullptr;
  int64_t intValue = 0;
  double floatValue = 0;
};

// Inlined, so that its result stays in registers on the reader's number path.
[[gnu::always_inline]] inline NumberRead ReadNumberAt(const char* start, const char* end) {
  NumberRead out;
  const char* p = start;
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
  out.stop = p;
  if (p == start) return out;
  if (!floating && digitCount > 0 && digitCount < 19) {
    const int64_t value = static_cast<int64_t>(magnitude);
    out.kind = NumberRead::Int;
    out.intValue = *start == '-' ? -value : value;
    return out;
  }
  // A sign must be followed by something other than a second sign.
  if (digitsStart != start && digitsStart < p && (*digitsStart == '-' || *digitsStart == '+')) return out;
  const char* first = *start == '+' ? digitsStart : start;
  if (!floating) {
    const auto result = std::from_chars(first, p, out.intValue);
    if (result.ec == std::errc() && result.ptr == p) {
      out.kind = NumberRead::Int;
      return out;
    }
    out.intValue = 0;
  }
  if (first != p && ParseDouble(first, p, out.floatValue)) out.kind = NumberRead::Float;
  return out;
}

// Checks the string whose opening quote p is at and moves p past its closing quote; false when it is not a
// whole string. Adds to extra what escaping its bytes (quotes included) as a JSON string value adds: one per
// quote and backslash, one per control byte with a two-character escape, five per other control byte.
inline bool CheckStringAt(const char*& p, const char* end, size_t& extra) {
  ++p;  // opening quote
  extra += 2;  // both quotes
  while (true) {
    const char* stop = FindStringStop<true>(p, end);
    if (stop == end) return false;
    const auto c = static_cast<unsigned char>(*stop);
    p = stop + 1;
    if (c == '"') return true;
    if (c == '\\') {
      if (p == end) return false;
      const char escaped = *p++;
      switch (escaped) {
        case '"':
        case '\\': extra += 2; break;
        case '/': case 'b': case 'f': case 'n': case 'r': case 't': extra += 1; break;
        case 'u':
          if (end - p < 4) return false;
          for (int i = 0; i < 4; ++i) {
            if (HexDigit(p[i]) < 0) return false;
          }
          p += 4;
          extra += 1;
          break;
        default: return false;
      }
      continue;
    }
    extra += c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' ? 1 : 5;
  }
}

// Whitespace from p; tab, line feed and return add one each to extra (they escape to two bytes).
inline void SkipCounted(const char*& p, const char* end, size_t& extra) {
  while (p < end && static_cast<unsigned char>(*p) <= ' ' && IsWhitespace(*p)) {
    extra += *p != ' ' ? 1 : 0;
    ++p;
  }
}

// True when json reads (the reader's rules and nesting limit) and its root is an object, without building
// anything; extra receives what escaping json as a JSON string value adds. One loop with an explicit stack
// instead of the reader's recursion: save containers are checked on every snapshot read, thousands of small
// texts, where the per-value cost is what counts.
bool CheckObjectText(std::string_view json, size_t& extra) {
  const char* p = json.data();
  const char* const end = p + json.size();
  extra = 0;
  SkipCounted(p, end, extra);
  if (p == end || *p != '{') return false;
  bool inObject[MiniJson::MaxDepth + 2];  // the open containers, outermost first
  int open = 0;
  enum class Next { Value, Key, AfterValue };
  Next next = Next::Value;
  while (true) {
    if (next == Next::Value) {
      if (open > MiniJson::MaxDepth) return false;  // a value this deep is refused whatever it is
      SkipCounted(p, end, extra);
      if (p == end) return false;
      switch (*p) {
        case '"':
          if (!CheckStringAt(p, end, extra)) return false;
          next = Next::AfterValue;
          break;
        case '[':
        case '{': {
          const bool object = *p == '{';
          const char close = object ? '}' : ']';
          inObject[open++] = object;
          ++p;
          SkipCounted(p, end, extra);
          if (p < end && *p == close) {
            ++p;
            --open;
            next = Next::AfterValue;
          } else {
            next = object ? Next::Key : Next::Value;
          }
          break;
        }
        case 't':
        case 'f':
        case 'n': {
          const std::string_view literal = *p == 't' ? "true" : *p == 'f' ? "false" : "null";
          if (static_cast<size_t>(end - p) < literal.size() || std::memcmp(p, literal.data(), literal.size()) != 0) {
            return false;
          }
          p += literal.size();
          next = Next::AfterValue;
          break;
        }
        default: {
          // Plain integers of up to 18 digits always read; anything else takes the full number rule.
          const char* digits = p + (*p == '-' ? 1 : 0);
          const char* q = digits;
          while (q < end && *q >= '0' && *q <= '9' && q - digits < 19) ++q;
          if (q > digits && q - digits < 19 && (q == end || !IsNumberChar(*q))) {
            p = q;
          } else {
            const NumberRead number = ReadNumberAt(p, end);
            if (number.kind == NumberRead::Bad) return false;
            p = number.stop;
          }
          next = Next::AfterValue;
          break;
        }
      }
      continue;
    }
    if (next == Next::Key) {
      SkipCounted(p, end, extra);
      if (p == end || *p != '"' || !CheckStringAt(p, end, extra)) return false;
      SkipCounted(p, end, extra);
      if (p == end || *p != ':') return false;
      ++p;
      next = Next::Value;
      continue;
    }
    // After a value: the end of the text at the root, else a separator or the container's end.
    SkipCounted(p, end, extra);
    if (open == 0) return p == end;
    if (p == end) return false;
    const bool object = inObject[open - 1];
    if (*p == ',') {
      ++p;
      next = object ? Next::Key : Next::Value;
    } else if (*p == (object ? '}' : ']')) {
      ++p;
      --open;
    } else {
      return false;
    }
  }
}

// A string the building reader has read but not yet put into a node: a run of the document (no escapes) or
// a decoded run of the per-thread text buffer. Entries waiting on the stacks hold these instead of
// std::string, so each string is copied once, straight into the node it ends up in.
struct PendingText {
  const char* document;  // the run in the document, or nullptr for the text buffer
  size_t start;          // offset in the text buffer
  size_t length;
};

// An array item or member value waiting for its container to close: a string as PendingText, any other
// kind as its node.
// The constructors set only what is read before the entry is filled (the text is read only when isText):
// entries are made for every item and member, so they are cheap to start.
struct PendingValue {
  PendingValue() noexcept {}
  JsonValue node;
  PendingText text;
  bool isText = false;
};

struct PendingMember {
  PendingMember() noexcept {}
  PendingText key;
  PendingValue value;
};

// Where a building reader gathers the entries of the arrays and objects it is inside of, and the decoded
// text of their escaped strings. One per thread, kept between parses so that reading a small document
// allocates only the nodes it returns.
struct ReaderStacks {
  std::vector<PendingValue> items;
  std::vector<PendingMember> members;
  std::string text;
};

thread_local ReaderStacks readerStacks;

// Stacks larger than this are given back after a parse instead of being kept for the next one.
constexpr size_t KeptStackBytes = 1u << 20;

}  // namespace

// The tree-building reader behind MiniJson::Parse.
class JsonReader {
 public:
  explicit JsonReader(std::string_view json)
      : begin(json.data()), p(json.data()), end(json.data() + json.size()), scratchStack(&readerStacks) {
    itemsBase = scratchStack->items.size();
    membersBase = scratchStack->members.size();
    textBase = scratchStack->text.size();
  }

  // A failed parse leaves its partial entries on the stacks; they go here. The outermost reader also gives
  // back stacks that a very large document made large.
  ~JsonReader() {
    std::vector<PendingValue>& items = scratchStack->items;
    std::vector<PendingMember>& members = scratchStack->members;
    std::string& text = scratchStack->text;
    items.resize(itemsBase);
    members.resize(membersBase);
    text.resize(textBase);
    if (items.empty() && items.capacity() * sizeof(PendingValue) > KeptStackBytes) {
      std::vector<PendingValue>().swap(items);
    }
    if (members.empty() && members.capacity() * sizeof(PendingMember) > KeptStackBytes) {
      std::vector<PendingMember>().swap(members);
    }
    if (text.empty() && text.capacity() > KeptStackBytes) std::string().swap(text);
  }
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  JsonValue ParseDocument() {
    PendingValue value;
    ReadValue(0, Slot{&value, 0});
    SkipWhitespace();
    if (p != end) Fail("trailing characters at ", p);
    if (value.isText) {
      JsonValue node;
      InitString(node, View(value.text));
      return node;
    }
    return std::move(value.node);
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
    while (p < end && static_cast<unsigned char>(*p) <= ' ' && IsWhitespace(*p)) ++p;
  }

  // Where a value goes: a fresh, empty entry of a stack (or the earlier member of a repeated key), or the
  // root. Named by position, and looked up only once the value's own nested entries are read, since they
  // may move the stacks.
  // Sixteen bytes, so it travels in two registers through the recursion: a member's position carries
  // MemberBit.
  struct Slot {
    PendingValue* root = nullptr;
    size_t index = 0;
  };
  static constexpr size_t MemberBit = size_t{1} << 63;

  PendingValue& At(Slot slot) {
    if (slot.root != nullptr) return *slot.root;
    if (slot.index & MemberBit) return scratchStack->members[slot.index & ~MemberBit].value;
    return scratchStack->items[slot.index];
  }

  // Reads one value into its slot.
  void ReadValue(int depth, Slot slot) {
    if (depth > MiniJson::MaxDepth) Fail("json nesting is too deep");
    SkipWhitespace();
    if (p == end) Fail("unexpected end of json");
    switch (*p) {
      case '"': {
        // A string has no entries of its own, so its slot can be looked up before it is read.
        PendingValue& value = At(slot);
        ReadString(value.text);
        value.isText = true;
        return;
      }
      case '[': ReadArray(depth + 1, slot); return;
      case '{': ReadObject(depth + 1, slot); return;
      case 't': ReadLiteral("true", "expected true at "); SetScalar(slot, JsonValue::MakeBool(true)); return;
      case 'f': ReadLiteral("false", "expected false at "); SetScalar(slot, JsonValue::MakeBool(false)); return;
      case 'n': ReadLiteral("null", "expected null at "); return;
      default: SetScalar(slot, ReadNumber()); return;
    }
  }

  // The commonest value, a string, read without the call into ReadValue; false (nothing read) for anything
  // else, and wherever ReadValue would fail first.
  bool ReadPlainString(int depth, PendingValue& value) {
    if (depth > MiniJson::MaxDepth) return false;
    SkipWhitespace();
    if (p == end || *p != '"') return false;
    ReadString(value.text);
    value.isText = true;
    return true;
  }

  void SetScalar(Slot slot, JsonValue value) { At(slot).node.MoveFrom(value); }

  // The bytes of a pending string.
  std::string_view View(const PendingText& text) const {
    if (text.document != nullptr) return std::string_view(text.document, text.length);
    return std::string_view(scratchStack->text.data() + text.start, text.length);
  }

  // Makes a null node the string node of text.
  static void InitString(JsonValue& node, std::string_view text) {
    new (&node.storage.stringValue) std::string(text);
    node.kind = JsonValue::Kind::String;
  }

  void ReadLiteral(std::string_view literal, const char* message) {
    if (static_cast<size_t>(end - p) < literal.size() || std::memcmp(p, literal.data(), literal.size()) != 0) {
      Fail(message, p);
    }
    p += literal.size();
  }

  void ReadArray(int depth, Slot slot) {
    ++p;  // '['
    SkipWhitespace();
    if (p < end && *p == ']') {
      ++p;
      StartNode(At(slot).node, JsonValue::Kind::Array);
      return;
    }
    // Items gather on the shared stack (nested arrays above them) and move into a vector of the exact size
    // once the array closes: one allocation per array, however long.
    const size_t base = scratchStack->items.size();
    const size_t textStart = scratchStack->text.size();
    while (true) {
      const size_t at = scratchStack->items.size();
      PendingValue& item = scratchStack->items.emplace_back();
      if (!ReadPlainString(depth, item)) ReadValue(depth, Slot{nullptr, at});
      SkipWhitespace();
      if (p == end) Fail("unexpected end of array");
      const char c = *p;
      if (c == ',') {
        ++p;
        continue;
      }
      if (c == ']') {
        ++p;
        JsonValue& node = At(slot).node;
        StartNode(node, JsonValue::Kind::Array);
        TakeItems(base, textStart, node.storage.items);
        return;
      }
      Fail("unexpected character in array at ", p);
    }
  }

  void ReadObject(int depth, Slot slot) {
    ++p;  // '{'
    SkipWhitespace();
    if (p < end && *p == '}') {
      ++p;
      StartNode(At(slot).node, JsonValue::Kind::Object);
      return;
    }
    // Members gather on the shared stack like array items. Positions are kept relative to base because
    // nested objects may grow (and move) the stack while a value is read.
    const size_t base = scratchStack->members.size();
    const size_t textStart = scratchStack->text.size();
    std::vector<uint32_t> index;  // open-addressed slots of member positions + 1, built once the object is large
    uint64_t seenKeys = 0;        // a bit per key shape seen so far (KeyBit): most new keys need no comparison
    while (true) {
      SkipWhitespace();
      if (p == end || *p != '"') Fail("object key must be a string at ", p);
      // The key goes into a new top member; a repeated key drops it again and the value goes to the member
      // that holds the key already (last value wins, first position stays).
      std::vector<PendingMember>& members = scratchStack->members;
      ReadString(members.emplace_back().key);
      size_t at = FindEarlier(base, index, seenKeys);
      if (at != NoMember) {
        members.pop_back();
        members[base + at].value = PendingValue();
      } else {
        at = members.size() - 1 - base;
      }
      SkipWhitespace();
      if (p == end || *p != ':') Fail("missing ':' at ", p);
      ++p;
      if (!ReadPlainString(depth, members[base + at].value)) ReadValue(depth, Slot{nullptr, (base + at) | MemberBit});
      SkipWhitespace();
      if (p == end) Fail("unexpected end of object");
      const char c = *p;
      if (c == ',') {
        ++p;
        continue;
      }
      if (c == '}') {
        ++p;
        JsonValue& node = At(slot).node;
        StartNode(node, JsonValue::Kind::Object);
        TakeMembers(base, textStart, node.storage.members);
        return;
      }
      Fail("unexpected character in object at ", p);
    }
  }

  // Makes a null node an empty array or object.
  static void StartNode(JsonValue& node, JsonValue::Kind kind) {
    if (kind == JsonValue::Kind::Array) {
      new (&node.storage.items) std::vector<JsonValue>();
    } else {
      new (&node.storage.members) std::vector<JsonMember>();
    }
    node.kind = kind;
  }

  // Puts the items from base up into out (sized exactly), each string copied once from where it was read,
  // and drops them and their decoded text (from textStart) from the stacks.
  void TakeItems(size_t base, size_t textStart, std::vector<JsonValue>& out) {
    std::vector<PendingValue>& items = scratchStack->items;
    // Bounds taken once: the writes to out could otherwise be the stack's own fields for all the compiler
    // knows, and it would reload them for every entry.
    PendingValue* const first = items.data() + base;
    PendingValue* const last = items.data() + items.size();
    out.reserve(static_cast<size_t>(last - first));
    for (PendingValue* entry = first; entry != last; ++entry) {
      PendingValue& item = *entry;
      if (item.isText) {
        InitString(out.emplace_back(), View(item.text));
      } else {
        out.push_back(std::move(item.node));
      }
    }
    items.resize(base);
    scratchStack->text.resize(textStart);
  }

  // The same for members: each key and string value copied once into its member.
  void TakeMembers(size_t base, size_t textStart, std::vector<JsonMember>& out) {
    std::vector<PendingMember>& members = scratchStack->members;
    PendingMember* const first = members.data() + base;
    PendingMember* const last = members.data() + members.size();
    out.reserve(static_cast<size_t>(last - first));
    for (PendingMember* entry = first; entry != last; ++entry) {
      PendingMember& member = *entry;
      if (member.value.isText) {
        JsonMember& taken = out.emplace_back(std::piecewise_construct, std::forward_as_tuple(View(member.key)),
                                             std::forward_as_tuple());
        InitString(taken.second, View(member.value.text));
      } else {
        out.emplace_back(std::piecewise_construct, std::forward_as_tuple(View(member.key)),
                         std::forward_as_tuple(std::move(member.value.node)));
      }
    }
    members.resize(base);
    scratchStack->text.resize(textStart);
  }

  static constexpr size_t NoMember = static_cast<size_t>(-1);

  static size_t HashKey(std::string_view key) { return std::hash<std::string_view>()(key); }

  // Indexes the first count members from base.
  void Rebuild(std::vector<uint32_t>& index, size_t base, size_t count, size_t slots) const {
    const std::vector<PendingMember>& members = scratchStack->members;
    index.assign(slots, 0);
    const size_t mask = slots - 1;
    for (uint32_t i = 0; i < count; ++i) {
      size_t slot = HashKey(View(members[base + i].key)) & mask;
      while (index[slot] != 0) slot = (slot + 1) & mask;
      index[slot] = i + 1;
    }
  }

  // One of 64 bits for a key, from its length and its first and last bytes. Two keys with different bits
  // differ, so a key whose bit no earlier key of the object set needs no comparison at all.
  static uint64_t KeyBit(std::string_view key) {
    if (key.empty()) return 1;
    const size_t mix = key.size() * 7 + static_cast<unsigned char>(key.front()) * 3 + static_cast<unsigned char>(key.back());
    return uint64_t{1} << (mix & 63);
  }

  // The position (from base) of an earlier member with the same key as the top one, or NoMember (then the
  // top member is recorded in the index, when there is one).
  size_t FindEarlier(size_t base, std::vector<uint32_t>& index, uint64_t& seenKeys) const {
    const std::vector<PendingMember>& members = scratchStack->members;
    const size_t last = members.size() - 1 - base;
    const std::string_view key = View(members.back().key);
    if (last < LinearDedupeLimit) {
      const uint64_t bit = KeyBit(key);
      const bool maybeSeen = (seenKeys & bit) != 0;
      seenKeys |= bit;
      if (!maybeSeen) return NoMember;
      for (size_t i = 0; i < last; ++i) {
        if (View(members[base + i].key) == key) return i;
      }
      return NoMember;
    }
    if (index.empty()) Rebuild(index, base, last, 64);
    const size_t mask = index.size() - 1;
    size_t slot = HashKey(key) & mask;
    while (index[slot] != 0) {
      if (View(members[base + index[slot] - 1].key) == key) return index[slot] - 1;
      slot = (slot + 1) & mask;
    }
    if ((last + 1) * 2 > index.size()) {
      Rebuild(index, base, last + 1, index.size() * 2);
    } else {
      index[slot] = static_cast<uint32_t>(last + 1);
    }
    return NoMember;
  }

  // Reads a string: its bytes in the document when it has no escapes, else its decoded text appended to the
  // text buffer (kept until the container it belongs to closes).
  // (Written through out: a returned struct would go through memory and stall the load that reads it.)
  [[gnu::always_inline]] inline void ReadString(PendingText& out) {
    ++p;  // opening quote
    const char* runStart = p;
    const char* stop = FindQuoteOrBackslash(p, end);
    if (stop == end) Fail("unterminated string");
    if (*stop == '"') {
      p = stop + 1;
      out.document = runStart;
      out.length = static_cast<size_t>(stop - runStart);
      return;
    }
    ReadEscapedString(out, runStart, stop);
  }

  // The rest of a string with escapes, from its first run of plain bytes [runStart, stop).
  [[gnu::noinline]] void ReadEscapedString(PendingText& out, const char* runStart, const char* stop) {
    decodedStart = scratchStack->text.size();
    while (true) {
      AppendRaw(runStart, stop);
      if (stop == end) Fail("unterminated string");
      if (*stop == '"') {
        p = stop + 1;
        out.document = nullptr;
        out.start = decodedStart;
        out.length = scratchStack->text.size() - decodedStart;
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
        IsHighSurrogateTail(scratchStack->text, decodedStart)) {
      const uint32_t low = 0xD000 | ((static_cast<unsigned char>(first[1]) & 0x3F) << 6) |
                           (static_cast<unsigned char>(first[2]) & 0x3F);
      AppendCodeUnit(scratchStack->text, decodedStart, low);
      first += 3;
    }
    scratchStack->text.append(first, last);
  }

  void ReadEscape() {
    if (p == end) Fail("unterminated escape");
    const char c = *p++;
    switch (c) {
      case '"': scratchStack->text.push_back('"'); return;
      case '\\': scratchStack->text.push_back('\\'); return;
      case '/': scratchStack->text.push_back('/'); return;
      case 'b': scratchStack->text.push_back('\b'); return;
      case 'f': scratchStack->text.push_back('\f'); return;
      case 'n': scratchStack->text.push_back('\n'); return;
      case 'r': scratchStack->text.push_back('\r'); return;
      case 't': scratchStack->text.push_back('\t'); return;
      case 'u': {
        if (end - p < 4) Fail("invalid unicode escape");
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = HexDigit(p[i]);
          if (digit < 0) Fail("invalid unicode escape");
          unit = (unit << 4) | static_cast<uint32_t>(digit);
        }
        p += 4;
        AppendCodeUnit(scratchStack->text, decodedStart, unit);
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
    const NumberRead number = ReadNumberAt(p, end);
    if (number.stop == start) Fail("invalid number at ", start);
    p = number.stop;
    if (number.kind == NumberRead::Int) return JsonValue::MakeInt(number.intValue);
    if (number.kind == NumberRead::Float) return JsonValue::MakeFloat(number.floatValue);
    FailNumber(start);
  }

  [[noreturn]] void FailNumber(const char* start) {
    throw JsonParseError("invalid number: " + std::string(start, p));
  }

  const char* begin;
  const char* p;
  const char* end;
  ReaderStacks* scratchStack;
  // Where the string being decoded starts in the text buffer.
  size_t decodedStart = 0;
  size_t itemsBase = 0;
  size_t membersBase = 0;
  size_t textBase = 0;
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
  JsonReader reader(json);
  return reader.ParseDocument();
}

bool MiniJson::IsObjectText(std::string_view json, size_t* escapedLength) {
  size_t extra = 0;
  if (!CheckObjectText(json, extra)) return false;
  if (escapedLength != nullptr) *escapedLength = json.size() + extra;
  return true;
}

}  // namespace Velmora::Sdk
