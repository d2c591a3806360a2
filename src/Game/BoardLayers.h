#pragma once
// Physics layers of the board's objects. Planks and plank holes have their own layers so that queries can
// pick them by mask (PlanksAndPlankHolesMask = 2560 is the obstructed-holes query).

#include <cstdint>

namespace Velmora {

struct BoardLayers {
  static constexpr int BaseHole = 8;
  static constexpr int Plank = 9;
  static constexpr int Screw = 10;
  static constexpr int PlankHole = 11;
  static constexpr int Board = 12;
  static constexpr int Catcher = 13;
  static constexpr int PlanksAndPlankHolesMask = (1 << Plank) | (1 << PlankHole);
  // Layers a tap's point and circle queries look at: board, board holes, planks and plank holes.
  static constexpr int ClickQueryMask = (1 << Board) | (1 << BaseHole) | (1 << Plank) | (1 << PlankHole);
};

}  // namespace Velmora
