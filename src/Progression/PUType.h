#pragma once
// The four power-ups. The names are part of the save format ("powerUp_DestroyPlank", …).

#include <cstdint>
#include <string>

namespace Brindle {

enum class PUType : int32_t {
  DestroyPlank = 0,
  AddExtraHole = 1,
  RemoveScrew = 2,
  Timer = 3,
};

// The type's name exactly as the enumeration spells it; the number for a value with no name.
std::string PUTypeName(PUType type);
// Parses a type name; false when the name is unknown.
bool TryParsePUType(const std::string& name, PUType& type);

}  // namespace Brindle
