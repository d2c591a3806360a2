#pragma once
// Record JSON: the fixed mapping between a plain record and a compact JSON object of its persisted fields.
// A record declares its fields once, in order, with a static visitor:
//
//   struct LevelSave {
//     int32_t level = 0;
//     std::string name;
//     template <class V> static void Fields(V& v, LevelSave& self) { v("level", self.level); v("name", self.name); }
//   };
//
// Write, Read and Overwrite all walk that one list, so the key order of the text and the set of keys read
// can never drift apart.
//
// Written form: one JSON object, no whitespace outside strings, keys in declared order. Integers (and enums)
// as decimal, floats as the shortest text that reads back to the same value, bools, strings escaped with
// JsonX::Escape, arrays, nested records as nested objects. Absent values (std::optional without a value) are
// written in the shape of their type: "" for text, [] for arrays, null otherwise. A non-finite float is
// written as null (JSON has no form for it), so reading it back keeps the field's default; negative zero is
// written "-0.0" so it reads back as a float.
//
// Reading: each field whose key is present with a value of the right shape is set; every other field keeps
// its value; unknown keys are ignored. An array is taken only when every element has the right shape. Text
// that is not a JSON object fails with the reader's error text (or "json is not an object").
//
// Supported field types: bool, integral types up to 64 bits, enums (as their underlying integer), float,
// double, std::string, std::vector<X>, std::optional<X> and nested records (types with a static Fields).
// Thread safety: stateless; safe from any thread.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Engine/Errors.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace Velmora::Sdk {

namespace RecordJsonDetail {

struct FieldProbe {
  template <class M>
  void operator()(std::string_view, M&) {}
};

template <class T>
concept Record = requires(FieldProbe& v, T& self) { T::Fields(v, self); };

template <class T>
struct IsVector : std::false_type {};
template <class X, class A>
struct IsVector<std::vector<X, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};

template <class T>
void WriteValue(std::string& out, const T& value);

template <class T>
void WriteAbsent(std::string& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    out += "\"\"";
  } else if constexpr (IsVector<T>::value) {
    out += "[]";
  } else {
    out += "null";
  }
}

// Appends the fields of a record as one object.
class Writer {
 public:
  explicit Writer(std::string& out) : out(out) {}
  template <class M>
  void operator()(std::string_view name, M& member) {
    out += first ? "\"" : ",\"";
    first = false;
    JsonX::AppendEscaped(out, name);
    out += "\":";
    WriteValue(out, member);
  }

 private:
  std::string& out;
  bool first = true;
};

template <class T>
void WriteValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_enum_v<T>) {
    WriteValue(out, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    // "-0" would read back as the integer 0, so negative zero keeps a decimal point.
    if (!std::isfinite(value)) out += "null";
    else if (value == 0 && std::signbit(value)) out += "-0.0";
    else if constexpr (std::is_same_v<T, float>) out += JsonX::FormatFloat(value);
    else out += JsonX::FormatDouble(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    out += '"';
    JsonX::AppendEscaped(out, value);
    out += '"';
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ',';
      first = false;
      WriteValue(out, item);
    }
    out += ']';
  } else if constexpr (IsOptional<T>::value) {
    if (value.has_value()) WriteValue(out, *value);
    else WriteAbsent<typename T::value_type>(out);
  } else if constexpr (Record<T>) {
    out += '{';
    Writer writer(out);
    T::Fields(writer, const_cast<T&>(value));  // the writer only reads
    out += '}';
  } else {
    static_assert(sizeof(T) == 0, "RecordJson: unsupported field type");
  }
}

template <class T>
bool ReadValue(const JsonValue& node, T& target);

// Sets the fields of a record from the members of an object node.
class Reader {
 public:
  explicit Reader(const JsonValue& object) : object(object) {}
  template <class M>
  void operator()(std::string_view name, M& member) {
    const JsonValue* node = object.Find(name);
    if (node != nullptr) ReadValue(*node, member);
  }

 private:
  const JsonValue& object;
};

// Like Reader, but remembers the first present, non-null key whose value has the wrong shape.
class StrictReader {
 public:
  explicit StrictReader(const JsonValue& object) : object(object) {}
  template <class M>
  void operator()(std::string_view name, M& member) {
    const JsonValue* node = object.Find(name);
    if (node == nullptr || node->IsNull()) return;
    if (!ReadValue(*node, member) && wrongField.empty()) wrongField = name;
  }
  std::string wrongField;

 private:
  const JsonValue& object;
};

template <class T>
bool ReadValue(const JsonValue& node, T& target) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!node.IsBool()) return false;
    target = node.BoolValue();
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    if (!ReadValue(node, raw)) return false;
    target = static_cast<T>(raw);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    if (!node.IsInt()) return false;
    int64_t raw = node.IntValue();
    if constexpr (std::is_signed_v<T>) {
      if (raw < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          raw > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return false;
    } else {
      if (raw < 0 || static_cast<uint64_t>(raw) > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return false;
    }
    target = static_cast<T>(raw);
    return true;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (node.IsFloat()) target = static_cast<T>(node.FloatValue());
    else if (node.IsInt()) target = static_cast<T>(node.IntValue());
    else return false;
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!node.IsString()) return false;
    target = node.StringValue();
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!node.IsArray()) return false;
    T items;
    items.reserve(node.Items().size());
    for (const JsonValue& element : node.Items()) {
      typename T::value_type item{};
      if (!ReadValue(element, item)) return false;
      items.push_back(std::move(item));
    }
    target = std::move(items);
    return true;
  } else if constexpr (IsOptional<T>::value) {
    typename T::value_type inner = target.has_value() ? *target : typename T::value_type{};
    if (!ReadValue(node, inner)) return false;
    target = std::move(inner);
    return true;
  } else if constexpr (Record<T>) {
    if (!node.IsObject()) return false;
    Reader reader(node);
    T::Fields(reader, target);
    return true;
  } else {
    static_assert(sizeof(T) == 0, "RecordJson: unsupported field type");
  }
}

}  // namespace RecordJsonDetail

class RecordJson {
 public:
  // The compact JSON object of a record's persisted fields in declared order.
  template <RecordJsonDetail::Record T>
  static std::string Write(const T& record) {
    std::string out;
    RecordJsonDetail::WriteValue(out, record);
    return out;
  }

  // Sets the fields of record present in an already parsed object node. False (record untouched) when the
  // node is not an object.
  template <RecordJsonDetail::Record T>
  static bool OverwriteFrom(const JsonValue& node, T& record) {
    return RecordJsonDetail::ReadValue(node, record);
  }

  // Sets the fields of record present in json. On failure error is the reader's text (or
  // "json is not an object") and record is untouched.
  template <RecordJsonDetail::Record T>
  static bool TryOverwrite(std::string_view json, T& record, std::string& error) {
    error.clear();
    JsonValue root;
    if (!MiniJson::TryParse(json, root, error)) return false;
    if (!OverwriteFrom(root, record)) {
      error = "json is not an object";
      return false;
    }
    return true;
  }

  // Like TryOverwrite, raising Kiln::FormatError with the reader's text on failure.
  template <RecordJsonDetail::Record T>
  static void Overwrite(std::string_view json, T& record) {
    std::string error;
    if (!TryOverwrite(json, record, error)) throw Kiln::FormatError(error);
  }

  // A new default record with the fields present in json; false with the reader's text on failure.
  template <RecordJsonDetail::Record T>
  static bool TryRead(std::string_view json, T& out, std::string& error) {
    T record{};
    if (!TryOverwrite(json, record, error)) return false;
    out = std::move(record);
    return true;
  }

  // Like TryRead for records that must be trusted whole: a known key present with a value of the wrong shape
  // also fails ("field <name> has the wrong type"). Null values count as absent; unknown keys are ignored.
  template <RecordJsonDetail::Record T>
  static bool TryReadStrict(const JsonValue& node, T& out, std::string& error) {
    error.clear();
    if (!node.IsObject()) {
      error = "json is not an object";
      return false;
    }
    T record{};
    RecordJsonDetail::StrictReader reader(node);
    T::Fields(reader, record);
    if (!reader.wrongField.empty()) {
      error = "field " + reader.wrongField + " has the wrong type";
      return false;
    }
    out = std::move(record);
    return true;
  }

  // A new default record with the fields present in json; raises Kiln::FormatError on failure.
  template <RecordJsonDetail::Record T>
  static T Read(std::string_view json) {
    T record{};
    Overwrite(json, record);
    return record;
  }
};

}  // namespace Velmora::Sdk
