#pragma once
// The start-up module "Lives System": hands the authored lives settings to LivesSystem. The game's
// initializer runs it after the save and currency modules. Main thread only.

#include <memory>
#include <string>

#include "Framework/InitModule.h"
#include "Progression/LivesData.h"

namespace Velmora {

class LivesSystemInitModule final : public Brindle::InitModule {
 public:
  // The module's name in the initializer's list.
  static constexpr const char* Name = "Lives System";

  // The settings to hand over (nullptr: logged, and the lives system stays uninitialised).
  std::shared_ptr<LivesData> livesData;

  // A module holding the shipped settings; none (and a logged reason) when the file cannot be read.
  static std::unique_ptr<LivesSystemInitModule> FromShippedAssets();

  // "Lives System".
  std::string ModuleName() const override { return Name; }
  // Initialises the lives system.
  void CreateComponent(Brindle::Initializer& initializer) override;
  // Initialises the lives system without an initializer (tools, tests).
  void Run() const;
};

}  // namespace Velmora
