#pragma once
// The account a session runs for, as a short non-reversible hash of the SDK's user id. Journal entries, the
// save binding and diagnostics carry this hash (or a short hash of a key or code) instead of the clear value,
// so no user id, transaction key or gift code reaches a file or a log line in the clear.
//
// Main thread only (the current hash is a plain static).

#include <cstddef>
#include <string>
#include <string_view>

namespace Velmora::Sdk {

class AccountScope {
 public:
  // Mixed into every account hash so that the hash of a known user id cannot be looked up elsewhere.
  static constexpr const char* HashSalt = "fernlatches|tovinqe|u4";

  // The hash of the account the session was captured for; empty when none is captured.
  static const std::string& CurrentAccountHash() { return currentAccountHash; }

  // 24 lowercase hex characters (the first 12 bytes of SHA-256 of userId + "|" + HashSalt); "" for "".
  static std::string Hash(std::string_view userId);
  // Fixes the session's account: the hash of the SDK's current user id, which it also returns.
  static std::string Capture();
  // Forgets the captured account (logout, restart).
  static void Clear();
  // True only when accountHash and the captured hash are both non-empty and equal.
  static bool IsCurrent(std::string_view accountHash);
  // The captured hash, or the hash of the SDK's current user id when none is captured.
  static std::string ResolveCurrentHash();
  // 16 lowercase hex characters (the first 8 bytes of SHA-256 of value); "" for "". What logs and telemetry
  // carry in place of keys and codes.
  static std::string ShortHash(std::string_view value);
  // value without surrounding white space, cut to its first maxLength characters (UTF-16 units); "" for "".
  static std::string SafeSnippet(std::string_view value, size_t maxLength);
  // SafeSnippet for a log line: control characters inside written as "<U+000A>" and the like, so outside text
  // (the platform's codes, product ids) can never start a line of its own.
  static std::string LogSnippet(std::string_view value, size_t maxLength);

  // Forgets the captured account (the static reset of an in-process reboot, and tests).
  static void UnloadStatic() { Clear(); }

 private:
  static inline std::string currentAccountHash;
};

}  // namespace Velmora::Sdk
