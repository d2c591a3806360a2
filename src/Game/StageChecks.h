#pragma once
// Checks of a built stage that only its real shapes can answer: planks of one layer lying in each other
// (they collide, so they would burst apart when physics starts), planks or board holes off the board, plank
// holes outside their plank, a plank lying over a screw it has no hole for (the screw would stand in solid
// wood, and physics shoves the plank off its screws as the stage starts), board holes so close that a screw in one reaches into the other. The level
// validator reports them, the generator throws such boards away. Run on a loaded stage whose physics runs.
// Main thread only.

#include <string>
#include <vector>

#include "Game/LevelData.h"

namespace Velmora {

class StageLoader;

struct StageProblem {
  // Index in the stage record's own lists (-1: not about one plank or hole).
  int plank = -1;
  int hole = -1;
  // The record field the problem is about ("planksData", "screwsPositions", "holePositions").
  std::string field;
  std::string what;
  // A plank lying over a screw it has no hole for: the screw's board hole, and whether a hole of the plank's
  // own size would fit there, wholly inside the plank, so that the screw could pin it instead.
  int coveredScrewHole = -1;
  bool holeFits = false;
};

class StageChecks {
 public:
  // Closest two board holes may be, centre to centre, world units.
  static constexpr float MinHoleSpacing = 0.6f;

  // The problems of the loaded stage built from record (the record as written, before the loader sorted
  // its own copy; planks are reported by their place in it).
  static std::vector<StageProblem> CheckLoaded(const StageData& record, const StageLoader& loader);
  // For each plank of the loader's list, its place in record.planksData.
  static std::vector<int> RecordIndexOfPlanks(const StageData& record, const StageLoader& loader);
};

}  // namespace Velmora
