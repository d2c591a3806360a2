/*
 * Converts a key set to compressed text and back, with Decode undoing Encode's steps in reverse
 * order. Line feeds separate the keys, so a key must not contain one.
 */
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
  // The extra byte is the line feed: keys "a" and "bc" need 5 bytes.
  for (std::string_view key : keys) total += key.size() + 1;
  std::vector<uint8_t> plain;
  plain.reserve(total);
  for (std::string_view key : keys) {
    plain.insert(plain.end(), key.begin(), key.end());
    plain.push_back('\n');
  }
  return Base64::Encode(Gzip::Compress(plain));
}

KeySet KeyBlob::Decode(std::string_view blob) {
  if (blob.empty()) return {};
  const std::vector<uint8_t> plain = Gzip::Decompress(Base64::Decode(blob), MaxDecodedBytes);
  return KeySet::FromLines(std::string(plain.begin(), plain.end()));
}

KeySet KeyBlob::DecodeOrEmpty(std::string_view blob) {
  try {
    return Decode(blob);
  } catch (const std::exception& error) {
    Kiln::Log::Error(std::string("[Velmora][SDK] processed key blob is corrupted: ") + Kiln::ErrorTypeName(error));
    // Callers get the same result as for an empty blob; only the log shows the difference.
    return {};
  }
}

}  // namespace Velmora::Sdk
