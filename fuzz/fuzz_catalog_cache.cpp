// The store's catalog cache file, read as a start-up reads it: the main file, or its backup when there is no
// main file (the first input byte chooses which holds the input). Properties: whatever the file holds, the
// catalog in force is the cache's or still empty; a cached catalog written back by the service reads back as
// the same offers and revision.
#include <fstream>

#include "FuzzSupport.h"
#include "Base/HostAtomicFile.h"
#include "Save/Serializer.h"
#include "Sdk/Commerce/StoreCatalogParser.h"
#include "Sdk/Commerce/StoreCatalogService.h"

namespace {

using Velmora::Sdk::StoreCatalogService;

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Starts the service afresh over what the cache path and its backup hold now.
const Velmora::Sdk::StoreCatalog& Load() {
  StoreCatalogService::UnloadStatic();
  StoreCatalogService::Initialize(nullptr, 1);
  return StoreCatalogService::Current();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const bool ready = [] {
    Kiln::Log::SetConsoleEnabled(false);
    Velmora::Serializer::SetPersistentDataPath(Velmora::Fuzz::DataDirectory());
    return true;
  }();
  (void)ready;
  const bool inBackup = (data[0] & 1) != 0;
  const std::string text = Velmora::Fuzz::Text(data + 1, size - 1);

  StoreCatalogService::Initialize(nullptr, 1);
  const std::string path = StoreCatalogService::CachePath();
  const std::string backup = Velmora::Sdk::HostAtomicFile::BackupPath(path);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(backup, ec);
  WriteFile(inBackup ? backup : path, text);

  const Velmora::Sdk::StoreCatalog first = Load();
  Velmora::Fuzz::Check(first.Source == "cache" || first.Source == "empty", "a cache yields the cache or nothing",
                       first.Source);
  if (first.Source == "empty") {
    Velmora::Fuzz::Check(first.Offers.empty(), "a refused cache leaves no offers");
    return 0;
  }
  Velmora::Fuzz::Check(first.Offers.size() <= Velmora::Sdk::StoreCatalogParser::MaxOffers, "offers are capped");

  // The service writes the catalog in force as its cache; that file must give the same catalog back.
  const std::string written = Velmora::Sdk::StoreCatalogParser::SerializeCache(first);
  std::filesystem::remove(backup, ec);
  WriteFile(path, written);
  const Velmora::Sdk::StoreCatalog& second = Load();
  Velmora::Fuzz::Check(second.Source == "cache", "a written cache reads back", written);
  Velmora::Fuzz::Check(second.Revision == first.Revision && Velmora::Sdk::SameOffers(first, second),
                       "a written cache reads back unchanged", written);
  StoreCatalogService::UnloadStatic();
  return 0;
}
