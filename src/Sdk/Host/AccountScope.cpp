#include "Sdk/Host/AccountScope.h"

#include <span>

#include "Base/OneLine.h"
#include "Base/Sha256.h"
#include "Base/Utf16.h"
#include "Sdk/Host/SdkBridge.h"
#include "Engine/StaticReset.h"

namespace Velmora::Sdk {

namespace {

// bytes must not exceed the 32 of a SHA-256 digest, because the span is built without a check.
// Each byte gives two characters, so 12 gives 24.
std::string HexPrefixOfDigest(std::string_view text, size_t bytes) {
  Sha256::DigestBytes digest = Sha256::Hash(text);
  return Sha256::ToHex(std::span<const uint8_t>(digest.data(), bytes));
}

}  // namespace

std::string AccountScope::Hash(std::string_view userId) {
  // Tested before the salt is added; otherwise a missing user would get a normal-looking hash that
  // IsCurrent could match.
  if (userId.empty()) return {};
  std::string salted(userId);
  salted += '|';
  salted += HashSalt;
  return HexPrefixOfDigest(salted, 12);
}

std::string AccountScope::Capture() {
  currentAccountHash = Hash(SdkBridge::GetUserId());
  return currentAccountHash;
}

void AccountScope::Clear() { currentAccountHash.clear(); }

bool AccountScope::IsCurrent(std::string_view accountHash) {
  return !accountHash.empty() && !currentAccountHash.empty() && accountHash == currentAccountHash;
}

std::string AccountScope::ResolveCurrentHash() {
  if (!currentAccountHash.empty()) return currentAccountHash;
  return Hash(SdkBridge::GetUserId());
}

std::string AccountScope::ShortHash(std::string_view value) {
  if (value.empty()) return {};
  return HexPrefixOfDigest(value, 8);
}

std::string AccountScope::SafeSnippet(std::string_view value, size_t maxLength) {
  // White space as the platform's text trim knows it: a no-break or ideographic space counts too.
  const std::string trimmed = Utf16::Trim(value);
  if (Utf16::Length(trimmed) <= maxLength) return trimmed;
  return Utf16::Prefix(trimmed, maxLength);
}

std::string AccountScope::LogSnippet(std::string_view value, size_t maxLength) {
  return OneLine(SafeSnippet(value, maxLength));
}

KILN_STATIC_RESET("AccountScope", Kiln::ResetScope::Session, &AccountScope::UnloadStatic, [] { return Kiln::ResetStateText(AccountScope::CurrentAccountHash()); })

}  // namespace Velmora::Sdk
