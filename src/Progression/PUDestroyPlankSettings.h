#pragma once
// Settings of the power-up that destroys a tapped plank. It adds no fields of its own.

#include "Progression/PUSettings.h"

namespace Brindle {

class PUDestroyPlankSettings final : public PUSettings {
 public:
  // Nothing to prepare.
  void Init() override {}
};

}  // namespace Brindle
