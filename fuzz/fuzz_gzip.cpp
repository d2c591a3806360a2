// Gzip streams as they come inside key blobs. Properties: a stream unpacks or raises one of the engine's
// errors; what it unpacks to reads again under a limit of exactly its size and is refused under one byte
// less; compressing the content gives a stream that unpacks to it.
#include "FuzzSupport.h"
#include "Base/Gzip.h"
#include "Engine/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::Gzip;
  const std::vector<uint8_t> stream(data, data + size);
  constexpr size_t Limit = 1u << 20;
  std::vector<uint8_t> content;
  try {
    content = Gzip::Decompress(stream, Limit);
  } catch (const Kiln::Error&) {
    return 0;
  }
  Velmora::Fuzz::Check(content.size() <= Limit, "the content keeps to the limit");
  Velmora::Fuzz::Check(Gzip::Decompress(stream, content.size()) == content, "a limit of the content's size reads it");
  if (!content.empty()) {
    bool refused = false;
    try {
      Gzip::Decompress(stream, content.size() - 1);
    } catch (const Kiln::Error&) {
      refused = true;
    }
    Velmora::Fuzz::Check(refused, "a limit one byte short refuses it");
  }
  Velmora::Fuzz::Check(Gzip::Decompress(Gzip::Compress(content)) == content, "the content round-trips");
  return 0;
}
