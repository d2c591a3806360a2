#include "Game/LevelDatabase.h"

#include "Engine/StaticReset.h"
#include "Game/GameRandom.h"

namespace Velmora {

namespace {

LevelDatabase::Draw& CurrentDraw() {
  static LevelDatabase::Draw draw;
  return draw;
}

}  // namespace

const LevelData* LevelDatabase::GetLevel(int index) const {
  if (index < 0 || index >= AmountOfLevels()) return nullptr;
  return &levels[static_cast<size_t>(index)];
}

int LevelDatabase::GetRandomLevelIndex(int displayLevelNumber, int lastPlayedLevelNumber, bool replayingLevel) const {
  const int count = AmountOfLevels();
  // Zero-based: with 10 levels, 0 to 9 map to themselves and 10 goes on to the rules below.
  if (displayLevelNumber >= 0 && displayLevelNumber < count) return displayLevelNumber;
  // Returned without a range check, even for an empty catalogue; GetLevel gives nullptr for an
  // index outside it.
  if (replayingLevel) return lastPlayedLevelNumber;
  if (count == 0) return -1;
  // A valid last level counts as flagged because the loop below accepts it too.
  bool anyFlagged = lastPlayedLevelNumber >= 0 && lastPlayedLevelNumber < count;
  for (const LevelData& level : levels) anyFlagged = anyFlagged || level.useInRandomizer;
  // Without a flagged level and a valid last level no draw is ever accepted; answer at once.
  if (!anyFlagged) return -1;
  const Draw& draw = CurrentDraw();
  while (true) {
    int r = draw ? draw(count) : GameRandom::Below(count);
    if (r < 0 || r >= count) continue;
    if (r == lastPlayedLevelNumber || levels[static_cast<size_t>(r)].useInRandomizer) return r;
  }
}

void LevelDatabase::SetDraw(Draw draw) { CurrentDraw() = std::move(draw); }

KILN_STATIC_RESET("LevelDatabase draw", Kiln::ResetScope::Process, [] { LevelDatabase::SetDraw(nullptr); }, [] { return Kiln::ResetStateText(static_cast<bool>(CurrentDraw())); })

}  // namespace Velmora
