#pragma once
// The game's currencies. Stored as its integer value (save names, authored data).

#include <cstdint>
#include <string>

namespace Velmora {

enum class CurrencyType : int32_t {
  Coins = 0,
};

// The type's name as the enumeration spells it ("Coins"); the number for a value with no name.
std::string CurrencyTypeName(CurrencyType type);
// Parses a type name; false when the name is unknown.
bool TryParseCurrencyType(const std::string& name, CurrencyType& type);

}  // namespace Velmora
