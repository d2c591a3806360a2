#pragma once
// The authored lives settings, read from "progression/lives.json":
//   {"maxLivesCount":5,"oneLifeRestorationDuration":1200}

#include <cstdint>
#include <string>

#include "Base/MiniJson.h"

namespace Velmora {

struct LivesData {
  // File name of the shipped settings inside the progression assets.
  static constexpr const char* AssetFileName = "lives.json";

  // Most lives the refill brings the player to.
  int32_t maxLivesCount = 5;
  // Seconds until a spent life comes back.
  int32_t oneLifeRestorationDuration = 1200;

  // Reads the settings from their JSON form; absent members keep the defaults; a maximum below 1 or a
  // duration below 1 s is refused with a readable reason.
  static bool TryParse(const Velmora::Sdk::JsonValue& root, LivesData& data, std::string& error);
  // Reads the shipped settings file.
  static bool TryLoadShipped(LivesData& data, std::string& error);
};

}  // namespace Velmora
