// The store catalog (server answer, cache, shipped fallback). Property: a catalog is read or refused with a
// one-line reason, with and without a required revision.
#include "FuzzSupport.h"
#include "Sdk/Commerce/StoreCatalogParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::StoreCatalogParser;
  const std::string text = Velmora::Fuzz::Text(data, size);
  for (const bool requireRevision : {true, false}) {
    Velmora::Sdk::StoreCatalog catalog;
    std::string error;
    if (!StoreCatalogParser::TryParseText(text, requireRevision, catalog, error)) {
      Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "catalog errors are one line", error);
      continue;
    }
    Velmora::Fuzz::Check(catalog.Offers.size() <= StoreCatalogParser::MaxOffers, "offers are capped");
  }
  return 0;
}
