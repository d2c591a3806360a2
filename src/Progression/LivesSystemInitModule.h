#pragma once
// The start-up module "Lives System": hands the authored lives settings to LivesSystem. The game's
// initializer runs it after the save and currency modules. Main thread only.

#include <string>

#include "Framework/DataInitModule.h"
#include "Progression/LivesData.h"

namespace Velmora {

class LivesSystemInitModule final : public Brindle::DataInitModule<LivesSystemInitModule, LivesData> {
 public:
  static constexpr const char* Name = "Lives System";
  static constexpr const char* LoadFailure = "Lives data cannot be loaded: ";
  static constexpr const char* Missing = "LivesData is not assigned in Project Init Settings";
  static bool TryLoadShipped(LivesData& data, std::string& error);
  // Initialises the lives system with the settings.
  static void Hand(const LivesData& data);
};

}  // namespace Velmora
