/*
 * Converts currency types to names and back; a new type needs an entry in both functions, since
 * unlisted names are refused.
 */
#include "Progression/CurrencyType.h"

namespace Velmora {

std::string CurrencyTypeName(CurrencyType type) {
  switch (type) {
    case CurrencyType::Coins:
      return "Coins";
  }
  return std::to_string(static_cast<int32_t>(type));
}

bool TryParseCurrencyType(const std::string& name, CurrencyType& type) {
  if (name == "Coins") {
    type = CurrencyType::Coins;
    return true;
  }
  return false;
}

}  // namespace Velmora
