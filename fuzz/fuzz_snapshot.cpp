// The cloud snapshot document, in every layout the game reads. Properties: a document is read or refused with
// a format error whose text is one line; the quick reader of the written layout and the tree reader give the
// same document or the same error for every text; a read document writes a schema-2 text that reads back to
// the same text.
#include <cstring>

#include "FuzzSupport.h"
#include "Engine/Errors.h"
#include "Sdk/Host/HostSaveDocument.h"

namespace {

using Velmora::Sdk::HostSaveDocument;

// The document, or the text of the format error it was refused with.
struct Outcome {
  std::optional<HostSaveDocument> document;
  std::string error;
};

template <class Read>
Outcome Run(Read read) {
  Outcome outcome;
  try {
    outcome.document = read();
  } catch (const Kiln::FormatError& error) {
    outcome.error = error.what();
  }
  return outcome;
}

bool Same(const HostSaveDocument& a, const HostSaveDocument& b) {
  return a.SourceVersion == b.SourceVersion && std::memcmp(&a.GameTime, &b.GameTime, sizeof a.GameTime) == 0 &&
         a.LastExitTicks == b.LastExitTicks && a.Containers == b.Containers && a.IsEmpty == b.IsEmpty;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Outcome quick = Run([&] { return HostSaveDocument::FromJson(input); });
  const Outcome tree = Run([&] { return HostSaveDocument::FromJsonTree(input); });
  Velmora::Fuzz::Check(quick.document.has_value() == tree.document.has_value() && quick.error == tree.error,
                       "both readers accept or refuse alike", quick.error + " / " + tree.error);
  if (!quick.document) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(quick.error), "snapshot errors are one line", quick.error);
    return 0;
  }
  Velmora::Fuzz::Check(Same(*quick.document, *tree.document), "both readers read the same document", input);
  std::string text;
  try {
    text = quick.document->ToJson();
  } catch (const Kiln::FormatError& error) {
    Velmora::Fuzz::Check(false, "a read document writes", error.what());
  }
  Velmora::Fuzz::Check(HostSaveDocument::FromJson(std::string_view(text)).ToJson() == text, "a written snapshot round-trips",
                       text);
  return 0;
}
