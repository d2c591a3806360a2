// velmora-tool blob decode TEXT: the keys of a processed-key blob, one per line, sorted.

#include "VelmoraTool.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "Base/KeyBlob.h"
#include "Engine/Errors.h"

namespace Velmora::Tool {
namespace {

// Decoding finishes before anything is printed, so a corrupt blob leaves out empty and yields one
// error line and ExitBadInput.
int BlobDecode(const std::string& blob, Io& io) {
  Sdk::KeySet keys;
  try {
    keys = Sdk::KeyBlob::Decode(blob);
  } catch (const std::exception& failure) {
    io.err << "velmora-tool: processed key blob is corrupted: " << Kiln::DescribeError(failure) << "\n";
    return ExitBadInput;
  }
  // Copied into a vector to be sorted, so the listing does not depend on the set's own iteration
  // order.
  std::vector<std::string> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& key : sorted) io.out << key << "\n";
  return ExitOk;
}

int Run(const std::vector<std::string>& args, Io& io) {
  if (int usage = ExpectOneOperand(args, "decode", "TEXT", io); usage != ExitOk) return usage;
  return BlobDecode(args[2], io);
}

}  // namespace

// A const object at namespace scope is private to its source file by default; extern lets
// CommandGroups.cpp link to it.
extern const CommandGroup BlobCommands{
    "blob", "  blob decode TEXT    print the keys of a processed-key blob, one per line\n", &Run};

}  // namespace Velmora::Tool
