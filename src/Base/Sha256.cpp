/*
 * Computes SHA-256 digests through OpenSSL along two paths. The incremental one keeps a context
 * that the constructor allocates and starts, Update feeds, and Finish reads and restarts; the
 * one-shot Hash needs no object. Both report an OpenSSL failure as InvalidOperationError, and
 * ToHex turns either result into text.
 */
#include "Base/Sha256.h"

#include <openssl/evp.h>

#include "Engine/Errors.h"

namespace Velmora::Sdk {

Sha256::Sha256() : context(EVP_MD_CTX_new()) {
  if (context == nullptr) throw Kiln::InvalidOperationError("SHA-256 context could not be created");
  Reset();
}

Sha256::~Sha256() { EVP_MD_CTX_free(context); }

void Sha256::Reset() {
  if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
    throw Kiln::InvalidOperationError("SHA-256 digest could not be started");
  }
}

void Sha256::Update(const void* data, size_t size) {
  // An empty span or view may carry a null pointer, which this keeps from reaching OpenSSL.
  if (size == 0) return;
  if (EVP_DigestUpdate(context, data, size) != 1) throw Kiln::InvalidOperationError("SHA-256 update failed");
}

Sha256::DigestBytes Sha256::Finish() {
  DigestBytes digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size()) {
    throw Kiln::InvalidOperationError("SHA-256 finish failed");
  }
  // A finalized context takes no more updates until it is initialised again, so the next digest
  // starts here.
  Reset();
  return digest;
}

Sha256::DigestBytes Sha256::Hash(std::span<const uint8_t> bytes) {
  DigestBytes digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw Kiln::InvalidOperationError("SHA-256 digest failed");
  }
  return digest;
}

Sha256::DigestBytes Sha256::Hash(std::string_view text) {
  return Hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string Sha256::ToHex(std::span<const uint8_t> bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // High nibble first: byte 0x3A becomes '3' then 'a'.
    hex[2 * i] = Digits[bytes[i] >> 4];
    hex[2 * i + 1] = Digits[bytes[i] & 0x0F];
  }
  return hex;
}

std::string Sha256::HashHex(std::span<const uint8_t> bytes) { return ToHex(Hash(bytes)); }

std::string Sha256::HashHex(std::string_view text) { return ToHex(Hash(text)); }

}  // namespace Velmora::Sdk
