#pragma once
// Makes new levels for a requested difficulty and keeps only those that can be played through.
//
// A stage is laid out on a square grid of hole spots (0.9 apart, the spacing of a straight plank's holes):
// planks of the requested shapes are dropped at random turns (quarter turns, so their holes stay on spots)
// over the requested layers, every plank hole gets a board hole with a screw in it, and `holeSlack` free
// board holes are added on empty spots. The stage is then built on the rig: planks that lie in a plank of
// their own layer or off the board are taken out, and the solver must clear what is left. A level is a
// run of such stages; it is kept only when the autoplayer also completes it in real physics.
//
// Difficulty comes from the solver's figures: the moves needed (par), weighted up by the share of boards
// on the way from which the stage can no longer be cleared (traps).
// Randomness comes only from the generator handed in. Plays on a BoardRig; main thread only.

#include <random>
#include <string>
#include <vector>

#include "Game/LevelData.h"
#include "Game/PlankType.h"

namespace Velmora {

class BoardRig;

struct GeneratorRequest {
  int planks = 4;
  int layers = 2;
  // Shapes to draw planks from; empty: straight planks of sizes 2 to 4.
  std::vector<PlankType> shapes;
  // Free board holes beyond the plank holes.
  int holeSlack = 2;
  int stages = 1;
};

// What the solver says of a level, stage by stage summed.
struct LevelScore {
  int par = 0;
  int deadEnds = 0;
  int statesSearched = 0;
  int planks = 0;
  float difficulty = 0.0f;
};

class LevelGenerator {
 public:
  // Stage layouts tried before a request counts as impossible.
  static constexpr int MaxStageAttempts = 60;

  LevelGenerator(BoardRig& rig, std::mt19937_64& random) : rig(rig), random(random) {}

  // A level for the request that the solver clears and the autoplayer completes; false with a reason
  // when none was found in `attempts` tries.
  bool TryGenerate(const GeneratorRequest& request, int attempts, LevelData& out, LevelScore& score,
                   std::string& error);
  // One stage the solver clears, with its figures; false when none was found.
  bool TryGenerateStage(const GeneratorRequest& request, StageData& out, LevelScore& score);

  // The solver's figures for a level, stage by stage on the rig; false with a reason when a stage is not
  // cleared by the solver.
  static bool TryScore(BoardRig& rig, const LevelData& level, LevelScore& score, std::string& error);
  // The difficulty of one stage from its solver figures.
  static float StageDifficulty(int par, int deadEnds, int statesSearched);

  // The shipped catalogue's plan for displayed level `number` (1-based, past the hand-made opening): planks,
  // layers and stages grow, shapes arrive a few levels apart, every fifth level is a breather and every
  // tenth a longer one. TargetDifficulty is the saw-tooth the catalogue follows.
  static GeneratorRequest ForCatalogueLevel(int number);
  static float TargetDifficulty(int number);
  // Generates `candidates` levels for the catalogue's plan of `number` and keeps the one closest to its
  // target difficulty; the level's stage timers, reward and randomizer flag are set as the plan says.
  bool TryGenerateForCatalogue(int number, int candidates, LevelData& out, LevelScore& score, std::string& error);

 private:
  bool TryLayOut(const GeneratorRequest& request, StageData& out);
  BoardRig& rig;
  std::mt19937_64& random;
};

}  // namespace Velmora
