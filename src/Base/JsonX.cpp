/*
 * Reads typed values out of a JSON tree and turns a tree into one canonical text. The readers
 * chain: Get turns a missing key or a JSON null into a null pointer, which the As and TryGet
 * functions accept, so one test at the end covers both the lookup and the type check. Canonicalize
 * starts with an empty string that AppendCanonical fills by recursion.
 */
#include "Base/JsonX.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Base/Utf16.h"

namespace Velmora::Sdk {
namespace {

// Calls itself for every array item and object member, so stack use grows with the nesting depth.
// A tree read from {"b":[1,null],"a":true} comes out as {"a":true,"b":[1,null]}.
void AppendCanonical(std::string& out, const JsonValue* value) {
  if (value == nullptr) {
    out += "null";
    return;
  }
  switch (value->GetKind()) {
    case JsonValue::Kind::Null: out += "null"; return;
    case JsonValue::Kind::Bool: out += value->BoolValue() ? "true" : "false"; return;
    case JsonValue::Kind::Int: {
      // The longest int64_t text, -9223372036854775808, has 20 characters, so to_chars cannot run
      // out of room. It writes no terminating zero, hence the append up to result.ptr.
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
      // UTF-16 order is not byte order: U+1F600 starts with unit D83D and sorts before U+FF01,
      // while its UTF-8 bytes would sort after it. Sorting pointers leaves the tree itself
      // unchanged.
      std::sort(sorted.begin(), sorted.end(), [](const JsonMember* a, const JsonMember* b) {
        // Keys holding bytes that are not UTF-8 can compare equal as units (each such byte reads as U+FFFD)
        // while differing as bytes; the bytes decide then, so the order never depends on the input's order.
        const int units = Utf16::CompareOrdinal(a->first, b->first);
        return units != 0 ? units < 0 : a->first < b->first;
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

// A missing key, a null, another type and an empty string all give nullptr here; Has and Get can
// tell them apart.
const std::string* JsonX::GetString(const JsonValue* node, std::string_view key) { return AsString(Get(node, key)); }

bool JsonX::TryGetInt(const JsonValue* value, int32_t& result) {
  result = 0;
  if (value == nullptr || !value->IsInt()) return false;
  const int64_t v = value->IntValue();
  // Checked before the cast, which would turn 2147483648 into -2147483648; here that value fails
  // and result stays 0.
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






}  // namespace Velmora::Sdk
