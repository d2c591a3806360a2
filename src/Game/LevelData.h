#pragma once
// The authored records of one level: its stages, their board holes and planks. Read-only while playing.

#include <vector>

#include "Engine/Vector.h"
#include "Game/PlankType.h"
#include "Game/Toggle.h"

namespace Velmora {

// A board hole of a stage. Only x and y of position are used (the hole sits at depth 0.9).
struct HoleData {
  Kiln::Vector3 position;
  // The stage starts with a screw in this hole.
  bool hasScrew = false;
  bool operator==(const HoleData&) const = default;
};

// One plank of a stage.
struct PlankLevelData {
  PlankType plankType = PlankType::Normal_size_1;
  // Stacking layer, 0 = lowest: colour, depth, draw order and which planks collide.
  int plankLayer = 0;
  // World position of the plank's origin (z is replaced by the layer's depth).
  Kiln::Vector3 position;
  // Euler angles, degrees.
  Kiln::Vector3 rotation;
  Kiln::Vector3 scale = Kiln::Vector3::One();
  // The plank's holes: offsets from its origin in world units in its unrotated frame (not stretched by scale).
  std::vector<Kiln::Vector3> screwsPositions;
  bool operator==(const PlankLevelData&) const = default;
};

// One stage of a level.
struct StageData {
  std::vector<HoleData> holePositions;
  std::vector<PlankLevelData> planksData;
  // Seconds that replace the global timer length for this stage, when enabled.
  Toggle<float> timerOverride;

  bool TimerOverrideEnabled() const { return timerOverride.enabled; }
  // The override's value, or 0 when it is off.
  float TimerOverride() const { return timerOverride.ValueOr(0.0f); }
};

// A power-up granted on a first completion: type number and amount.
struct PUPriceData {
  int type = 0;
  int amount = 0;
};

// One level of the catalogue.
struct LevelData {
  std::vector<StageData> stages;
  // May be drawn as a random level.
  bool useInRandomizer = true;
  // Coins that replace the per-level reward for this level, when enabled.
  Toggle<int> overrideLevelReward;
  // Power-ups granted when the level is completed for the first time.
  std::vector<PUPriceData> powerUpsReward;
  // Written by the level editor's checks; the game does not read them.
  int invalidStageIndex = -1;
  int presentHolesCount = 0;
  int requiredHolesCount = 0;
};

}  // namespace Velmora
