/*
 * Reads and checks the lives settings. Values go into a local copy that starts with the defaults
 * and reaches the caller only after both checks pass, so refused settings leave the caller's data
 * unchanged.
 */
#include "Progression/LivesData.h"

#include "Progression/ProgressionAssets.h"

namespace Velmora {

bool LivesData::TryParse(const Velmora::Sdk::JsonValue& root, LivesData& data, std::string& error) {
  LivesData parsed;
  if (!ProgressionAssets::ReadInt(root, "maxLivesCount", parsed.maxLivesCount, "lives", error) ||
      !ProgressionAssets::ReadInt(root, "oneLifeRestorationDuration", parsed.oneLifeRestorationDuration, "lives",
                                  error)) {
    return false;
  }
  // The limit is inclusive: 1 is accepted, while 0 and negative counts are refused.
  if (parsed.maxLivesCount < 1) {
    error = "lives.maxLivesCount must be at least 1";
    return false;
  }
  // A zero span would divide by zero in the offline refill.
  if (parsed.oneLifeRestorationDuration < 1) {
    error = "lives.oneLifeRestorationDuration must be at least 1 second";
    return false;
  }
  data = parsed;
  return true;
}

bool LivesData::TryLoadShipped(LivesData& data, std::string& error) {
  return ProgressionAssets::TryLoadShipped(AssetFileName, data, error);
}

}  // namespace Velmora
