// Processed-key blobs as they come in saves and cloud snapshots. Properties: a blob decodes or raises one of
// the engine's errors; a decoded set encodes to a blob that decodes to the same set.
#include "FuzzSupport.h"
#include "Base/KeyBlob.h"
#include "Engine/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::KeyBlob;
  Velmora::Sdk::KeySet keys;
  try {
    keys = KeyBlob::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Kiln::Error&) {
    return 0;
  }
  Velmora::Fuzz::Check(KeyBlob::Decode(KeyBlob::Encode(keys)) == keys, "a decoded key set round-trips");
  return 0;
}
