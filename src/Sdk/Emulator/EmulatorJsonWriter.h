#pragma once
// Builds one compact JSON object member by member, in the order added (event payloads, state files,
// catalog envelopes). Texts are escaped with the host layer's JSON escape; raw members are inserted as given
// and must already be valid JSON.

#include <cstdint>
#include <string>
#include <string_view>

namespace Velmora::Sdk {

class EmulatorJsonWriter {
 public:
  // Adds "key":"value" (escaped).
  EmulatorJsonWriter& Text(std::string_view key, std::string_view value);
  // Adds "key":true|false.
  EmulatorJsonWriter& Bool(std::string_view key, bool value);
  // Adds "key":<decimal integer>.
  EmulatorJsonWriter& Int(std::string_view key, int64_t value);
  // Adds "key":<rawJson> unchanged.
  EmulatorJsonWriter& Raw(std::string_view key, std::string_view rawJson);
  // The object text, "{...}".
  std::string Finish() const { return body + "}"; }

 private:
  void Key(std::string_view key);
  std::string body = "{";
};

}  // namespace Velmora::Sdk
