// Formatting is done in single precision on purpose: the figures players see (12.3K for 12345) are those of
// a float divided by 1000 step by step, and the decimals are written with a fixed '.' separator whatever
// the process locale is, so saves, logs and screenshots read the same on every device.
#include "Progression/CurrencyHelper.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace Velmora {
namespace {

constexpr const char* Suffixes[] = {"", "K", "M", "B", "T", "Qa"};
constexpr int LastSuffix = 5;

std::string Fixed(float value, int decimals) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

std::optional<std::string> Abbreviate(float v) {
  if (!(v >= 1000.0f)) return std::nullopt;
  int index = 0;
  while (v >= 1000.0f && index < LastSuffix) {
    v /= 1000.0f;
    ++index;
  }
  std::string text;
  if (v >= 100.0f) {
    text = Fixed(std::floor(v), 0);
  } else if (v >= 10.0f) {
    text = Fixed(v, 1);
    if (text.back() == '0') text.resize(text.size() - 2);
  } else {
    text = Fixed(v, 2);
    if (text.back() == '0') {
      text.pop_back();
      if (text.back() == '0') text.resize(text.size() - 2);
    }
  }
  return text + Suffixes[index];
}

}  // namespace

std::string CurrencyHelper::Format(int32_t value) {
  float single = static_cast<float>(value);
  if (auto text = Abbreviate(single)) return *text;
  return std::to_string(static_cast<int64_t>(std::nearbyint(single)));
}

std::string CurrencyHelper::Format(int64_t value) {
  if (auto text = Abbreviate(static_cast<float>(value))) return *text;
  return std::to_string(value);
}

}  // namespace Velmora
