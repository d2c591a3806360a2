// velmora-tool json canon FILE|-: the canonical form of a JSON text, or the reader's error.

#include "VelmoraTool.h"

#include <ostream>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace Velmora::Tool {
namespace {

int JsonCanon(const std::string& source, Io& io) {
  std::string text;
  if (!ReadSource(source, io, text)) return ExitBadInput;
  Sdk::JsonValue value;
  std::string error;
  if (!Sdk::MiniJson::TryParse(std::string_view(text), value, error)) {
    io.err << error << "\n";
    return ExitBadInput;
  }
  io.out << Sdk::JsonX::Canonicalize(value) << "\n";
  return ExitOk;
}

int Run(const std::vector<std::string>& args, Io& io) {
  if (int usage = ExpectOneOperand(args, "canon", "FILE or -", io); usage != ExitOk) return usage;
  return JsonCanon(args[2], io);
}

}  // namespace

extern const CommandGroup JsonCommands{
    "json", "  json canon FILE|-   print the canonical form of a JSON file (- reads standard input)\n", &Run};

}  // namespace Velmora::Tool
