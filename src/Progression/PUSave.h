#pragma once
// The save record of one power-up, stored under "powerUp_" + the type's name. Its fields are the state, so
// the flush does nothing. Main thread only.

#include <cstdint>
#include <string>

#include "Progression/PUType.h"
#include "Save/ISaveObject.h"

namespace Brindle {

class PUSave final : public Velmora::ISaveObject {
 public:
  // The save name of a type's record: "powerUp_DestroyPlank".
  static std::string SaveName(PUType type) { return "powerUp_" + PUTypeName(type); }

  // Count the player holds; -1 in a new record, meaning not yet initialised.
  int32_t Amount = -1;
  // The unlock announcement was shown and confirmed.
  bool IsUnlocked = false;

  void Flush() override {}

  template <class V>
  static void Fields(V& v, PUSave& self) {
    v("Amount", self.Amount);
    v("IsUnlocked", self.IsUnlocked);
  }
};

}  // namespace Brindle
