#pragma once
// A small strict JSON reader producing a tree of plain values, with a nesting limit of 64 and one-line error
// texts. Every JSON text that comes from outside or must be checked is read with it.
//
// Tree: objects (keys compared ordinally; a repeated key keeps the last value), arrays, strings (UTF-8/WTF-8),
// 64-bit integers (numbers without '.', 'e', 'E' or an inner sign that fit), 64-bit floats, bools, null.
// A null value is "absent" to the typed readers of JsonX.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::Sdk {

class JsonValue;
using JsonMember = std::pair<std::string, JsonValue>;

class JsonValue {
 public:
  enum class Kind : uint8_t { Null, Bool, Int, Float, String, Array, Object };

  JsonValue() noexcept {}  // null
  // Deep copy of the whole subtree.
  JsonValue(const JsonValue& other);
  // Takes the subtree over; other becomes null.
  JsonValue(JsonValue&& other) noexcept;
  // Deep copy of the whole subtree.
  JsonValue& operator=(const JsonValue& other);
  // Takes the subtree over; other becomes null.
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();
  static JsonValue MakeBool(bool value);
  static JsonValue MakeInt(int64_t value);
  static JsonValue MakeFloat(double value);
  static JsonValue MakeString(std::string value);
  static JsonValue MakeArray(std::vector<JsonValue> items);
  // Members with repeated keys keep the last value (at the position of the first occurrence).
  static JsonValue MakeObject(std::vector<JsonMember> members);

  Kind GetKind() const { return kind; }
  bool IsNull() const { return kind == Kind::Null; }
  bool IsBool() const { return kind == Kind::Bool; }
  bool IsInt() const { return kind == Kind::Int; }
  bool IsFloat() const { return kind == Kind::Float; }
  bool IsString() const { return kind == Kind::String; }
  bool IsArray() const { return kind == Kind::Array; }
  bool IsObject() const { return kind == Kind::Object; }

  // Accessors for the matching kind; for any other kind they give false, 0, or an empty text or list.
  bool BoolValue() const;
  int64_t IntValue() const;
  double FloatValue() const;
  const std::string& StringValue() const;
  const std::vector<JsonValue>& Items() const;
  // Object members, each key once, in the order keys first appeared.
  const std::vector<JsonMember>& Members() const;

  // Object lookup: the member's value (possibly a null node), or nullptr when missing or not an object.
  const JsonValue* Find(std::string_view key) const;

 private:
  friend class JsonReader;
  void Destroy() noexcept;
  void MoveFrom(JsonValue& other) noexcept;
  void CopyFrom(const JsonValue& other);

  // One slot for whichever payload the kind needs, so a node stays small (40 bytes) and cheap to move while
  // the reader builds large trees.
  union Storage {
    Storage() noexcept : intValue(0) {}
    ~Storage() {}
    bool boolValue;
    int64_t intValue;
    double floatValue;
    std::string stringValue;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;
  };
  Kind kind = Kind::Null;
  Storage storage;
};

// Moves are on the reader's hot path, so they live here to be inlined. A moved-from string or vector owns no
// memory, so the source's kind is simply reset to null without running its destructor.
inline void JsonValue::MoveFrom(JsonValue& other) noexcept {
  kind = other.kind;
  switch (kind) {
    case Kind::String: new (&storage.stringValue) std::string(std::move(other.storage.stringValue)); break;
    case Kind::Array: new (&storage.items) std::vector<JsonValue>(std::move(other.storage.items)); break;
    case Kind::Object: new (&storage.members) std::vector<JsonMember>(std::move(other.storage.members)); break;
    default: storage.intValue = other.storage.intValue; return;  // bool, int and float share the 8 bytes
  }
  other.kind = Kind::Null;
}

inline void JsonValue::Destroy() noexcept {
  switch (kind) {
    case Kind::String: storage.stringValue.~basic_string(); break;
    case Kind::Array: storage.items.~vector(); break;
    case Kind::Object: storage.members.~vector(); break;
    default: break;
  }
  kind = Kind::Null;
}

inline JsonValue::JsonValue(JsonValue&& other) noexcept { MoveFrom(other); }

inline JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    Destroy();
    MoveFrom(other);
  }
  return *this;
}

inline JsonValue::~JsonValue() { Destroy(); }

// Raised by MiniJson::Parse; what() is one of the reader's error texts.
class JsonParseError : public std::exception {
 public:
  explicit JsonParseError(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }

 private:
  std::string message;
};

class MiniJson {
 public:
  static constexpr int MaxDepth = 64;

  // Parses json; on failure error is the reader's text and value stays null. A null pointer gives
  // "json is null".
  static bool TryParse(const std::string* json, JsonValue& value, std::string& error);
  static bool TryParse(std::string_view json, JsonValue& value, std::string& error);
  // Parses json or raises JsonParseError.
  static JsonValue Parse(std::string_view json);
  // True when json parses (same rules as Parse) and its root is an object; builds no tree. When it is and
  // escapedLength is given, that receives the length json has once escaped as a JSON string value
  // (JsonX::EscapedLength), counted in the same pass.
  static bool IsObjectText(std::string_view json, size_t* escapedLength = nullptr);
};

}  // namespace Velmora::Sdk
