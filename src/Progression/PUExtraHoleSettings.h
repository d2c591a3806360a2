#pragma once
// Settings of the power-up that places an extra hole on the board. It adds no fields of its own.

#include "Progression/PUSettings.h"

namespace Brindle {

class PUExtraHoleSettings final : public PUSettings {
 public:
  // Nothing to prepare.
  void Init() override {}
};

}  // namespace Brindle
