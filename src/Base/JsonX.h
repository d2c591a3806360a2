#pragma once
// Typed readers over MiniJson trees that never raise (none / false / 0 for every unexpected shape), the
// canonical text of a tree, and the escaper for hand-built JSON. "None" is a null pointer; a null node
// counts as none.

#include <cstdint>
#include <string>
#include <string_view>

#include "Base/MiniJson.h"
#include "Base/Text/JsonWriter.h"

namespace Velmora::Sdk {

class JsonX {
 public:
  // The node when it is an object / array, else nullptr.
  static const JsonValue* AsObject(const JsonValue* value);
  static const JsonValue* AsArray(const JsonValue* value);
  // The text of a string node with at least one character, else nullptr.
  static const std::string* AsString(const JsonValue* value);
  // The value under key (nullptr when node is absent or not an object, the key is missing, or the value is null).
  static const JsonValue* Get(const JsonValue* node, std::string_view key);
  // True when the key is present, even with a null value.
  static bool Has(const JsonValue* node, std::string_view key);
  static const std::string* GetString(const JsonValue* node, std::string_view key);
  // Integer nodes that fit int32 only; result = 0 otherwise.
  static bool TryGetInt(const JsonValue* value, int32_t& result);
  // Integer nodes only; result = 0 otherwise.
  static bool TryGetLong(const JsonValue* value, int64_t& result);
  // Bool nodes only; result = false otherwise.
  static bool TryGetBool(const JsonValue* value, bool& result);
  // The same readers on a node held by the caller. The pointer results point into that node, so a temporary
  // node is refused.
  static const JsonValue* AsObject(const JsonValue& value) { return AsObject(&value); }
  static const JsonValue* AsArray(const JsonValue& value) { return AsArray(&value); }
  static const std::string* AsString(const JsonValue& value) { return AsString(&value); }
  static const JsonValue* Get(const JsonValue& node, std::string_view key) { return Get(&node, key); }
  static bool Has(const JsonValue& node, std::string_view key) { return Has(&node, key); }
  static const std::string* GetString(const JsonValue& node, std::string_view key) { return GetString(&node, key); }
  static bool TryGetInt(const JsonValue& value, int32_t& result) { return TryGetInt(&value, result); }
  static bool TryGetLong(const JsonValue& value, int64_t& result) { return TryGetLong(&value, result); }
  static bool TryGetBool(const JsonValue& value, bool& result) { return TryGetBool(&value, result); }
  static const JsonValue* AsObject(JsonValue&&) = delete;
  static const JsonValue* AsArray(JsonValue&&) = delete;
  static const std::string* AsString(JsonValue&&) = delete;
  static const JsonValue* Get(JsonValue&&, std::string_view) = delete;
  static const std::string* GetString(JsonValue&&, std::string_view) = delete;
  // Canonical text: sorted keys (ordinal UTF-16), no whitespace, floats that read back exactly.
  static std::string Canonicalize(const JsonValue* value);
  static std::string Canonicalize(const JsonValue& value) { return Canonicalize(&value); }
  // The JSON writer's escaping and number formatting, under the names the readers' callers know.
  static std::string Escape(std::string_view text) { return JsonWriter::Escape(text); }
  static void AppendEscaped(std::string& out, std::string_view text) { JsonWriter::AppendEscaped(out, text); }
  static size_t EscapedLength(std::string_view text) { return JsonWriter::EscapedLength(text); }
  static std::string FormatDouble(double value) { return JsonWriter::FormatDouble(value); }
  static std::string FormatFloat(float value) { return JsonWriter::FormatFloat(value); }
};

}  // namespace Velmora::Sdk
