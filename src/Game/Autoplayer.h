#pragma once
// Plays levels in the real game the way a player does: taps on the screen (a screw, then a spot) through the
// input layer and the tap resolution, with physics running. It follows the solver's plan, and plans again
// from the board as it really is whenever physics left it otherwise than the plan expected: a plank that
// swung over a spot, a plank that fell sooner, a move the game refused. Loose planks that stay on the board
// (resting on a screw) get a nudge: a move of the screw they rest on. When physics leaves a board that no
// move sequence clears, the stage is started over, as a player would. A timed stage (the game's timer on)
// counts as played only when it was cleared before its timer ran out. No power-ups are used.
// Plays on a BoardRig; main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/LevelData.h"

namespace Velmora {

class BoardRig;

struct AutoplayResult {
  bool completed = false;
  // Why the level was not completed ("" when it was): the stage and what stopped the player.
  std::string reason;
  // Moves made, per stage, and over the level.
  std::vector<int> stageMoves;
  int moves = 0;
  // Plans made after the first one of each stage, because the board left the plan.
  int replans = 0;
  // Stages started over because physics left a board that could not be cleared.
  int restarts = 0;
  // Game time the level took, seconds.
  double simulatedSeconds = 0.0;
};

class Autoplayer {
 public:
  // Frames after a move for the screw's glide and for freed planks to swing or drop.
  static constexpr int FramesAfterMove = 30;
  // The longest wait for loose planks to reach the catch zone and hanging ones to come to rest, frames.
  static constexpr int MaxSettleFrames = 300;
  // Times a stage may be started over before the player gives up on it.
  static constexpr int MaxRestarts = 3;

  explicit Autoplayer(BoardRig& rig) : rig(rig) {}

  // Plays every stage of the level in order. The game's random source (which way a plank starts to swing)
  // is seeded with swingSeed first, so the same level and seed play the same on the same board.
  AutoplayResult PlayLevel(const LevelData& level, uint64_t swingSeed = 1);
  // Plays one stage, starting it over when physics leaves it unclearable; false with the reason in result.
  bool PlayStage(const StageData& stage, AutoplayResult& result);

 private:
  bool TryStageOnce(const StageData& stage, AutoplayResult& result);
  void Settle();
  BoardRig& rig;
};

}  // namespace Velmora
