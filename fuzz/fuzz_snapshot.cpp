// The cloud snapshot document, in every layout the game reads. Properties: a document is read or refused with
// a format error whose text is one line; the quick reader of the written layout and the tree reader give the
// same document or the same error for every text; a read document writes a schema-2 text that reads back to
// the same text. Each input is read as it is, and also as the containers of a text in the written layout
// (pieces split at 0xFF bytes), so that the quick reader meets arbitrary container texts, hashes and escapes.
#include <cstring>

#include "FuzzSupport.h"
#include "Base/JsonX.h"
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

// A text in the layout ToJson writes whose containers are the input's pieces: a piece that opens with '{' as
// it is, any other wrapped as the string of {"v":…}. The first byte picks variants: hashes that repeat, and
// escapes the writer does not use (\/ and \u00XX of letters).
std::string WrittenLayout(std::string_view input) {
  const unsigned char flags = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  std::string text = "{\"schemaVersion\":2,\"gameTime\":" + std::to_string(input.size() * 0.25) +
                     ",\"lastExitTicks\":" + std::to_string(static_cast<int64_t>(input.size()) * 1000003 - 7) +
                     ",\"saves\":[";
  size_t index = 0;
  for (size_t start = input.empty() ? 0 : 1; start <= input.size(); ++index) {
    size_t stop = input.find('\xff', start);
    if (stop == std::string_view::npos) stop = input.size();
    const std::string_view piece = input.substr(start, stop - start);
    start = stop + 1;
    const std::string json = !piece.empty() && piece[0] == '{' ? std::string(piece)
                                                                : "{\"v\":\"" + Velmora::Sdk::JsonX::Escape(piece) + "\"}";
    std::string escaped = Velmora::Sdk::JsonX::Escape(json);
    if (flags & 2) {
      std::string odd;
      for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '\\') {
          // An escape the writer made stays whole.
          const size_t length = i + 1 < escaped.size() && escaped[i + 1] == 'u' ? 6 : 2;
          odd.append(escaped, i, length);
          i += length - 1;
        } else if (c == '/') {
          odd += "\\/";
        } else if (c >= 'a' && c <= 'f') {
          odd += std::string("\\u006") + static_cast<char>('1' + (c - 'a'));
        } else {
          odd += c;
        }
      }
      escaped = odd;
    }
    const int64_t hash = (flags & 1) ? static_cast<int64_t>(index % 3) - 1
                                     : static_cast<int64_t>(index) * 2654435761 - 2147483648LL;
    if (index > 0) text += ',';
    text += "{\"hash\":" + std::to_string(static_cast<int32_t>(hash)) + ",\"json\":\"" + escaped + "\"}";
  }
  return text + "]}";
}

void CheckBothReaders(std::string_view input) {
  const Outcome quick = Run([&] { return HostSaveDocument::FromJson(input); });
  const Outcome tree = Run([&] { return HostSaveDocument::FromJsonTree(input); });
  Velmora::Fuzz::Check(quick.document.has_value() == tree.document.has_value() && quick.error == tree.error,
                       "both readers accept or refuse alike", quick.error + " / " + tree.error);
  if (!quick.document) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(quick.error), "snapshot errors are one line", quick.error);
    return;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckBothReaders(input);
  CheckBothReaders(WrittenLayout(input));
  return 0;
}
