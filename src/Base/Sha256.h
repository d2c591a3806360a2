#pragma once
// SHA-256 through OpenSSL's EVP interface: one-shot digests of bytes or text, an incremental hasher for data
// that arrives in pieces (file read-back), and the lowercase hexadecimal form. Any thread; one Sha256 object
// must not be shared between threads without a lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace Velmora::Sdk {

class Sha256 {
 public:
  // The 32 digest bytes.
  using DigestBytes = std::array<uint8_t, 32>;

  // Starts a new digest. Raises Kiln::InvalidOperationError when OpenSSL cannot set one up.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds bytes to the digest.
  void Update(const void* data, size_t size);
  void Update(std::span<const uint8_t> bytes) { Update(bytes.data(), bytes.size()); }
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  // The digest of everything added since construction or the last Finish; the hasher starts over.
  DigestBytes Finish();

  // One-shot digest of bytes, or of a text's UTF-8 bytes.
  static DigestBytes Hash(std::span<const uint8_t> bytes);
  static DigestBytes Hash(std::string_view text);
  // Lowercase hexadecimal form of bytes (two digits per byte).
  static std::string ToHex(std::span<const uint8_t> bytes);
  // Lowercase hexadecimal digest (64 digits) of bytes or of a text's UTF-8 bytes.
  static std::string HashHex(std::span<const uint8_t> bytes);
  static std::string HashHex(std::string_view text);

 private:
  void Reset();
  evp_md_ctx_st* context = nullptr;
};

}  // namespace Velmora::Sdk
