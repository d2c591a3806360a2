#pragma once
// The stored form of a processed-key set: every key followed by one line feed, as UTF-8, gzip-compressed
// and written as padded standard Base64. The empty set is the empty text. Stateless; any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "Base/KeySet.h"

namespace Velmora::Sdk {

class KeyBlob {
 public:
  // Most bytes a blob may unpack to (64 MiB, millions of keys). Blobs come from saves and cloud snapshots;
  // anything larger is treated as corrupt rather than allowed to exhaust memory.
  static constexpr size_t MaxDecodedBytes = 64u * 1024u * 1024u;

  // The blob of a set; "" for the empty set. Key order inside the blob is the set's iteration order.
  static std::string Encode(const KeySet& keys);
  // The set of a blob: every non-empty line (lines are not trimmed). Raises a Kiln::Error (FormatError
  // for bad Base64 or gzip, or content over MaxDecodedBytes) when the blob does not decode.
  static KeySet Decode(std::string_view blob);
  // Decode that never raises: a corrupt blob logs
  // "[Velmora][SDK] processed key blob is corrupted: " + the failure's type name and yields the empty set.
  static KeySet DecodeOrEmpty(std::string_view blob);
};

}  // namespace Velmora::Sdk
