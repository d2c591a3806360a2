#pragma once
// The level catalogue and the rule that maps a displayed level number to an authored level.

#include <functional>
#include <vector>

#include "Game/LevelData.h"

namespace Velmora {

class LevelDatabase {
 public:
  // Draws an int uniformly from 0 to count - 1.
  using Draw = std::function<int(int count)>;

  LevelDatabase() = default;
  explicit LevelDatabase(std::vector<LevelData> levels) : levels(std::move(levels)) {}

  // The levels; the position is the level's real index.
  const std::vector<LevelData>& Levels() const { return levels; }
  std::vector<LevelData>& MutableLevels() { return levels; }
  int AmountOfLevels() const { return static_cast<int>(levels.size()); }
  // The level at index, or nullptr when index is negative or not below the length.
  const LevelData* GetLevel(int index) const;

  // The real index to play for a displayed level number: the number itself while it is an authored level;
  // the last played level when replaying; otherwise a random draw accepted when it hits the last played level
  // or a level flagged for the randomizer. An empty catalogue, or one where no draw could ever be accepted,
  // gives -1 instead of drawing forever.
  int GetRandomLevelIndex(int displayLevelNumber, int lastPlayedLevelNumber, bool replayingLevel) const;

  // Replaces the draw (tests script the sequence); nullptr draws from GameRandom again.
  static void SetDraw(Draw draw);

 private:
  std::vector<LevelData> levels;
};

}  // namespace Velmora
