#include "Base/KeyBlob.h"

#include <algorithm>
#include <cstring>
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
  const std::vector<uint8_t> plain = Gzip::Decompress(Base64::Decode(blob), MaxDecodedBytes);
  const char* const begin = reinterpret_cast<const char*>(plain.data());
  const char* const end = begin + plain.size();
  // Sized once for every line, so the set never rehashes while it fills.
  keys.reserve(static_cast<size_t>(std::count(begin, end, '\n')) + 1);
  for (const char* start = begin; start < end;) {
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
    if (stop == nullptr) stop = end;
    if (stop > start) keys.emplace(start, static_cast<size_t>(stop - start));
    start = stop + 1;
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
