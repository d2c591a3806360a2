// velmora-tool hash TEXT: the save key hash of a text.

#include "VelmoraTool.h"

#include <ostream>

#include "Save/SaveKeyHash.h"

namespace Velmora::Tool {
namespace {

int Run(const std::vector<std::string>& args, Io& io) {
  if (args.size() != 2) return UsageError(io.err, "hash takes one TEXT");
  io.out << SaveKeyHash(args[1]) << "\n";
  return ExitOk;
}

}  // namespace

extern const CommandGroup HashCommands{"hash", "  hash TEXT           print the save key hash of TEXT\n", &Run};

}  // namespace Velmora::Tool
