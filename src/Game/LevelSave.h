#pragma once
// The player's level progression, the save record "level". Its fields are written directly, so Flush does
// nothing.

#include <cstdint>

#include "Save/ISaveObject.h"

namespace Velmora {

class LevelSave final : public ISaveObject {
 public:
  // Highest displayed level index the player may play.
  int32_t MaxReachedLevelIndex = 0;
  // Real index (into the catalogue) of the level being or last played.
  int32_t RealLevelIndex = 0;
  // Displayed index of the level being or last played (the player sees it plus one).
  int32_t DisplayLevelIndex = 0;
  // The displayed level is mapped to another real level until it is completed.
  bool IsPlayingRandomLevel = false;
  // Real index of the previous level start.
  int32_t LastPlayerLevelIndex = -1;

  void Flush() override {}

  template <class V>
  static void Fields(V& v, LevelSave& self) {
    v("MaxReachedLevelIndex", self.MaxReachedLevelIndex);
    v("RealLevelIndex", self.RealLevelIndex);
    v("DisplayLevelIndex", self.DisplayLevelIndex);
    v("IsPlayingRandomLevel", self.IsPlayingRandomLevel);
    v("LastPlayerLevelIndex", self.LastPlayerLevelIndex);
  }
};

}  // namespace Velmora
