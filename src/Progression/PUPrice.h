#pragma once
// A number of one power-up: a level's first-completion reward, or what a reward screen shows.

#include <cstdint>

#include "Progression/PUType.h"

namespace Brindle {

struct PUPrice {
  PUType powerUpType = PUType::DestroyPlank;
  int32_t amount = 0;

  PUType PowerUpType() const { return powerUpType; }
  int32_t Amount() const { return amount; }

  template <class V>
  static void Fields(V& v, PUPrice& self) {
    v("powerUpType", self.powerUpType);
    v("amount", self.amount);
  }
};

}  // namespace Brindle
