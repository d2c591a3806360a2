// The cloud snapshot document, in every layout the game reads. Properties: a document is read or refused with
// a format error whose text is one line; a read document writes a schema-2 text that reads back to the same
// text.
#include "FuzzSupport.h"
#include "Engine/Errors.h"
#include "Sdk/Host/HostSaveDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::HostSaveDocument;
  std::string text;
  try {
    text = HostSaveDocument::FromJson(std::string_view(reinterpret_cast<const char*>(data), size)).ToJson();
  } catch (const Kiln::FormatError& error) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error.what()), "snapshot errors are one line", error.what());
    return 0;
  }
  Velmora::Fuzz::Check(HostSaveDocument::FromJson(std::string_view(text)).ToJson() == text, "a written snapshot round-trips",
                       text);
  return 0;
}
