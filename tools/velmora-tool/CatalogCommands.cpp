// velmora-tool catalog check FILE: checks a catalog file, a cache file or a server answer's data (with
// "revision"), a server answer envelope (its "data"), or a shipped fallback file (without "revision"), and
// prints its offers or the reader's error.

#include "VelmoraTool.h"

#include <ostream>

#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Sdk/Commerce/StoreCatalog.h"
#include "Sdk/Commerce/StoreCatalogParser.h"

namespace Velmora::Tool {
namespace {

// Hands back raw bytes and reports a failure on err itself, so the caller only has to return its
// exit code.
bool ReadFile(const std::string& path, Sdk::Bytes& bytes, std::ostream& err) {
  std::string error;
  if (Sdk::HostAtomicFile::TryRead(path, bytes, error)) return true;
  err << "velmora-tool: cannot read " << path << ": " << error << "\n";
  return false;
}

int CatalogCheck(const std::string& path, Io& io) {
  if (RefuseDirectory(path, nullptr, io)) return ExitBadInput;
  Sdk::Bytes bytes;
  if (!ReadFile(path, bytes, io.err)) return ExitBadInput;
  Sdk::JsonValue root;
  std::string error;
  if (!Sdk::MiniJson::TryParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root, error)) {
    io.err << "velmora-tool: not JSON: " << error << "\n";
    return ExitBadInput;
  }
  const Sdk::JsonValue* data = &root;
  const char* form = "fallback file";
  if (Sdk::JsonX::Has(&root, "httpStatus") || Sdk::JsonX::Has(&root, "error_code")) {
    data = Sdk::JsonX::Get(&root, "data");
    form = "server answer";
  } else if (Sdk::JsonX::Has(&root, "revision")) {
    form = "cache or server data";
  }
  Sdk::StoreCatalog catalog;
  const bool requireRevision = form[0] != 'f';
  if (!Sdk::StoreCatalogParser::TryParse(data, requireRevision, catalog, error)) {
    io.err << "velmora-tool: catalog rejected (" << form << "): " << error << "\n";
    return ExitBadInput;
  }
  io.out << "ok: " << form << ", revision " << catalog.Revision << ", " << catalog.Offers.size() << " offers\n";
  for (const Sdk::StoreOffer& offer : catalog.Offers) {
    io.out << "- " << offer.ProductId << " price=" << offer.DisplayPrice() << " layout=" << offer.Layout
        << " rewards=" << offer.RewardsJson << (offer.Enabled ? "" : " disabled");
    if (offer.Description) io.out << " description=\"" << *offer.Description << "\"";
    io.out << "\n";
  }
  return ExitOk;
}

int Run(const std::vector<std::string>& args, Io& io) {
  if (int usage = ExpectOneOperand(args, "check", "FILE", io); usage != ExitOk) return usage;
  return CatalogCheck(args[2], io);
}

}  // namespace

extern const CommandGroup CatalogCommands{
    "catalog", "  catalog check FILE  check a store catalog file (cache, server answer or shipped fallback)\n", &Run};

}  // namespace Velmora::Tool
