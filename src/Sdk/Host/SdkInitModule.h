#pragma once
// The start-up module "OrvaneSDK": switches the framework initializer to manual activation, so that the game
// scene waits for the host session, routes the game's checkpoints through the host (local save, then cloud
// save), then creates (or finds) the host and boots it. Main thread only.

#include <string>

#include "Framework/InitModule.h"

namespace Velmora::Sdk {

class SdkInitModule final : public Brindle::InitModule {
 public:
  static constexpr const char* Name = "OrvaneSDK";

  std::string ModuleName() const override { return Name; }
  void CreateComponent(Brindle::Initializer& initializer) override;
};

}  // namespace Velmora::Sdk
