// The save file decoder. Properties: bytes either decode or raise the format error (nothing else escapes), and
// a decoded save encodes to bytes that decode to the same encoding again.
#include "FuzzSupport.h"
#include "Engine/Errors.h"
#include "Save/GlobalSave.h"
#include "Save/SaveFileCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::SaveFileCodec;
  std::vector<uint8_t> encoded;
  try {
    Velmora::GlobalSave save = SaveFileCodec::Decode(std::span<const uint8_t>(data, size));
    encoded = SaveFileCodec::Encode(save);
  } catch (const Kiln::FormatError&) {
    return 0;
  }
  const std::vector<uint8_t> again = SaveFileCodec::Encode(SaveFileCodec::Decode(encoded));
  Velmora::Fuzz::Check(again == encoded, "a decoded save round-trips");
  return 0;
}
