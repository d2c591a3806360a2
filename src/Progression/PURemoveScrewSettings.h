#pragma once
// Settings of the power-up that removes a tapped screw. It adds no fields of its own.

#include "Progression/PUSettings.h"

namespace Brindle {

class PURemoveScrewSettings final : public PUSettings {
 public:
  // Nothing to prepare.
  void Init() override {}
};

}  // namespace Brindle
