/*
 * Maps power-up types to their names and back, using one switch for both directions so the
 * spellings cannot drift apart.
 */
#include "Progression/PUType.h"

namespace Brindle {

std::string PUTypeName(PUType type) {
  switch (type) {
    case PUType::DestroyPlank: return "DestroyPlank";
    case PUType::AddExtraHole: return "AddExtraHole";
    case PUType::RemoveScrew: return "RemoveScrew";
    case PUType::Timer: return "Timer";
  }
  return std::to_string(static_cast<int32_t>(type));
}

bool TryParsePUType(const std::string& name, PUType& type) {
  // A type missing from this list cannot be parsed, even when PUTypeName knows it.
  for (PUType candidate : {PUType::DestroyPlank, PUType::AddExtraHole, PUType::RemoveScrew, PUType::Timer}) {
    if (PUTypeName(candidate) == name) {
      type = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace Brindle
