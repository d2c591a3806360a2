#include "Base/KeyBlob.h"

#include <exception>
#include <vector>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Base/Base64.h"
#include "Base/Gzip.h"

namespace Velmora::Sdk {

std::string KeyBlob::Encode(const KeySet& keys) {
  if (keys.empty()) return {};
  size_t total = 0;
  for (const std::string& key : keys) total += key.size() + 1;
  std::vector<uint8_t> plain;
  plain.reserve(total);
  for (const std::string& key : keys) {
    plain.insert(plain.end(), key.begin(), key.end());
    plain.push_back('\n');
  }
  return Base64::Encode(Gzip::Compress(plain));
}

KeySet KeyBlob::Decode(std::string_view blob) {
  KeySet keys;
  if (blob.empty()) return keys;
  std::vector<uint8_t> plain = Gzip::Decompress(Base64::Decode(blob), MaxDecodedBytes);
  size_t start = 0;
  for (size_t i = 0; i <= plain.size(); ++i) {
    if (i == plain.size() || plain[i] == '\n') {
      if (i > start) keys.emplace(reinterpret_cast<const char*>(plain.data()) + start, i - start);
      start = i + 1;
    }
  }
  return keys;
}

KeySet KeyBlob::DecodeOrEmpty(std::string_view blob) {
  try {
    return Decode(blob);
  } catch (const std::exception& error) {
    Kiln::Log::Error(std::string("[Velmora][SDK] processed key blob is corrupted: ") + Kiln::ErrorTypeName(error));
    return {};
  }
}

}  // namespace Velmora::Sdk
