/*
 * Appends members to an object text that starts as an open brace: each public method has Key write
 * the separator and name, then adds its value.
 */
#include "Sdk/Emulator/EmulatorJsonWriter.h"

#include "Base/JsonX.h"

namespace Velmora::Sdk {

void EmulatorJsonWriter::Key(std::string_view key) {
  // The body starts with length 1, so only the first member goes without a comma.
  if (body.size() > 1) body += ',';
  body += '"';
  JsonX::AppendEscaped(body, key);
  body += "\":";
}

EmulatorJsonWriter& EmulatorJsonWriter::Text(std::string_view key, std::string_view value) {
  Key(key);
  body += '"';
  JsonX::AppendEscaped(body, value);
  body += '"';
  return *this;
}

EmulatorJsonWriter& EmulatorJsonWriter::Bool(std::string_view key, bool value) {
  Key(key);
  body += value ? "true" : "false";
  return *this;
}

EmulatorJsonWriter& EmulatorJsonWriter::Int(std::string_view key, int64_t value) {
  Key(key);
  body += std::to_string(value);
  return *this;
}

EmulatorJsonWriter& EmulatorJsonWriter::Raw(std::string_view key, std::string_view rawJson) {
  Key(key);
  body += rawJson;
  return *this;
}

}  // namespace Velmora::Sdk
