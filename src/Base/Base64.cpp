#include "Base/Base64.h"

// Decoding is table-driven: each of the four characters of a group looks up its sextet already shifted into
// place, so a group is four loads and three ORs, and a character outside the alphabet sets a bit above the
// 24 data bits that is checked once at the end instead of branching per character. Key blobs of a few
// hundred kilobytes are decoded on every snapshot apply and save load; the per-character branching form cost
// more than the inflate that follows it.

#include <array>

#include "Engine/Errors.h"

namespace Velmora::Sdk {
namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Set in a table entry for a byte outside the alphabet ('=' included: padding is handled apart).
constexpr uint32_t Invalid = 1u << 24;

// The sextet of byte c shifted left by shift, or Invalid.
constexpr std::array<uint32_t, 256> SextetTable(int shift) {
  std::array<uint32_t, 256> table{};
  for (uint32_t& entry : table) entry = Invalid;
  for (uint32_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(Alphabet[i])] = i << shift;
  return table;
}

constexpr std::array<uint32_t, 256> First = SextetTable(18);
constexpr std::array<uint32_t, 256> Second = SextetTable(12);
constexpr std::array<uint32_t, 256> Third = SextetTable(6);
constexpr std::array<uint32_t, 256> Fourth = SextetTable(0);

inline uint32_t Group(const unsigned char* in) { return First[in[0]] | Second[in[1]] | Third[in[2]] | Fourth[in[3]]; }

}  // namespace

std::string Base64::Encode(const std::vector<uint8_t>& bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    o[0] = Alphabet[(n >> 18) & 63];
    o[1] = Alphabet[(n >> 12) & 63];
    o[2] = Alphabet[(n >> 6) & 63];
    o[3] = Alphabet[n & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    o[0] = Alphabet[(n >> 18) & 63];
    o[1] = Alphabet[(n >> 12) & 63];
    if (rest == 2) o[2] = Alphabet[(n >> 6) & 63];  // the rest stays '='
  }
  return out;
}

std::vector<uint8_t> Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw Kiln::FormatError("base64 length is not a multiple of 4");
  if (text.empty()) return {};
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t groups = text.size() / 4;
  const unsigned char* last = in + (groups - 1) * 4;
  const int pad = last[3] != '=' ? 0 : last[2] == '=' ? 2 : 1;

  std::vector<uint8_t> out(groups * 3 - static_cast<size_t>(pad));
  uint8_t* o = out.data();
  uint32_t seen = 0;
  // Every group but the last, which may carry padding.
  for (const unsigned char* p = in; p < last; p += 4, o += 3) {
    const uint32_t n = Group(p);
    seen |= n;
    o[0] = static_cast<uint8_t>(n >> 16);
    o[1] = static_cast<uint8_t>(n >> 8);
    o[2] = static_cast<uint8_t>(n);
  }
  if (seen & Invalid) throw Kiln::FormatError("invalid base64 character");

  const unsigned char tail[4] = {last[0], last[1], pad == 2 ? static_cast<unsigned char>('A') : last[2],
                                 pad >= 1 ? static_cast<unsigned char>('A') : last[3]};
  const uint32_t n = Group(tail);
  if (n & Invalid) throw Kiln::FormatError("invalid base64 character");
  o[0] = static_cast<uint8_t>(n >> 16);
  if (pad < 2) o[1] = static_cast<uint8_t>(n >> 8);
  if (pad < 1) o[2] = static_cast<uint8_t>(n);
  return out;
}

}  // namespace Velmora::Sdk
