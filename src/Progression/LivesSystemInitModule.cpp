/*
 * Forwards the start-up module's two hooks: loading goes to LivesData, and the settings go on to
 * LivesSystem::Init.
 */
#include "Progression/LivesSystemInitModule.h"

#include "Progression/LivesSystem.h"

namespace Velmora {

bool LivesSystemInitModule::TryLoadShipped(LivesData& data, std::string& error) {
  return LivesData::TryLoadShipped(data, error);
}

void LivesSystemInitModule::Hand(const LivesData& data) { LivesSystem::Init(data); }

}  // namespace Velmora
