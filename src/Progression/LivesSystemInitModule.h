#pragma once
// The start-up module "Lives System": hands the authored lives settings to LivesSystem. The game's
// initialiser runs it after the save and currency modules. Main thread only.

#include <memory>

#include "Progression/LivesData.h"

namespace Velmora {

class LivesSystemInitModule {
 public:
  // The module's name in the initialiser's list.
  static constexpr const char* ModuleName = "Lives System";

  // The settings to hand over (nullptr: logged, and the lives system stays uninitialised).
  std::shared_ptr<LivesData> livesData;

  // A module holding the shipped settings; none (and a logged reason) when the file cannot be read.
  static LivesSystemInitModule FromShippedAssets();
  // Initialises the lives system.
  void CreateComponent() const;
};

}  // namespace Velmora
