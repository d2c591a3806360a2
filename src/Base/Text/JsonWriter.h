#pragma once
// The one JSON writer: every JSON text the project writes (record JSON, the engine's preference store, the
// emulator's payloads and files, the SDK client's payloads) goes through it, so strings are escaped and numbers
// formatted one way everywhere.
//
// It depends on nothing, not even the engine: the engine's preference store writes through it too, so it sits
// below the engine in its own library (the rest of Base sits above the engine).
//
//   JsonWriter w;
//   w.BeginObject().Key("coins").Int(5).Key("tags").BeginArray().String("a").EndArray().EndObject();
//   w.Text()  // {"coins":5,"tags":["a"]}
//
// For the common flat object there are member shorthands; the first one opens the object and Finish closes
// whatever is open:  JsonWriter().Bool("ok", true).Text("errorCode", "X").Finish()
//
// Strings are UTF-8 and written as given except for '"', '\\' and control characters, which are escaped.
// Raw values must already be valid JSON. A misuse (a value where a key belongs, closing what is not open) is
// a programming error and asserts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Sdk {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The key of the next member of the open object.
  JsonWriter& Key(std::string_view key);

  // One value: an array item, the value after Key, or the whole text.
  JsonWriter& String(std::string_view value);
  JsonWriter& Bool(bool value);
  JsonWriter& Int(int64_t value);
  // The shortest text that reads back to the same value; a non-finite number has no JSON form and is null.
  JsonWriter& Double(double value);
  JsonWriter& Float(float value);
  JsonWriter& Null();
  JsonWriter& RawValue(std::string_view json);

  // Member shorthands: Key(key) and the value, opening the object first when nothing is written yet.
  JsonWriter& Text(std::string_view key, std::string_view value);
  JsonWriter& Bool(std::string_view key, bool value);
  JsonWriter& Int(std::string_view key, int64_t value);
  JsonWriter& Raw(std::string_view key, std::string_view json);

  // The text so far.
  const std::string& Text() const { return out; }
  // Closes every open object and array and returns the text.
  std::string Finish();

  // Text escaped for use inside a JSON string, without quotes.
  static std::string Escape(std::string_view text);
  // Appends Escape(text) to out.
  static void AppendEscaped(std::string& out, std::string_view text);
  // Escape(text).size() without building the text (for size limits checked before writing).
  static size_t EscapedLength(std::string_view text);
  // Shortest decimal text of a double that reads back to the same value ('.' as decimal point); negative zero
  // keeps its sign and a decimal point.
  static std::string FormatDouble(double value);
  // Shortest decimal text of a float that reads back (as float) to the same value.
  static std::string FormatFloat(float value);

 private:
  void BeforeValue();
  void OpenObjectForMember();

  std::string out;
  // One entry per open container: '{' or '[', and whether it holds anything yet.
  struct Open {
    char kind;
    bool any;
  };
  std::vector<Open> open;
  bool keyWritten = false;
};

}  // namespace Velmora::Sdk
