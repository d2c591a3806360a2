#pragma once
// Finds the holes a screw goes through while a stage is built: the first board hole near its spot and, for
// each plank in stage order, that plank's first hole near the spot. Answers exactly what walking every
// board hole and every plank hole would, without the walk: holes are filed by grid cell once, and a screw
// looks only at the cells around its spot. A plank turned after the filing (a hole snapping onto a screw
// turns a plank that hangs on one screw) is reported with PlankMoved and from then on has every hole
// checked where it is now.
// Valid while the lists it was built from stay unchanged. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Vector.h"

namespace Velmora {

class BaseHoleBehavior;
class PlankBehavior;
class PlankHoleBehavior;

class StageHoleIndex {
 public:
  // Files the holes as they lie now. The lists are not copied: they must outlive the index.
  StageHoleIndex(const std::vector<BaseHoleBehavior*>& baseHoles, const std::vector<PlankBehavior*>& planks);

  // The first board hole (in list order) within reach of spot in x and y, or nullptr.
  BaseHoleBehavior* FirstBaseHoleNear(Kiln::Vector3 spot, float reach) const;
  // For each plank (in list order) with a hole within reach, its first such hole (in the plank's order).
  void PlankHolesNear(Kiln::Vector3 spot, float reach, std::vector<PlankHoleBehavior*>& out) const;
  // plank (one of the list) was moved or turned since the filing.
  void PlankMoved(const PlankBehavior& plank);

 private:
  struct Entry {
    uint64_t cell;
    int index;
    bool operator<(const Entry& other) const { return cell != other.cell ? cell < other.cell : index < other.index; }
  };
  // Grid cells, world units: several times the reach of a snap, so a spot looks at no more than four.
  static constexpr float CellSize = 1.0f;
  static uint64_t CellOf(int x, int y);
  static int CellCoordinate(float v);
  // The unfiled indices and those of the entries whose cells touch the square of half-size reach about
  // spot, sorted, once each.
  void Candidates(const std::vector<Entry>& entries, const std::vector<int>& unfiled, Kiln::Vector3 spot, float reach,
                  std::vector<int>& out) const;

  const std::vector<BaseHoleBehavior*>& baseHoles;
  const std::vector<PlankBehavior*>& planks;
  std::vector<Entry> baseEntries;
  std::vector<Entry> plankEntries;
  // Board holes filed in no cell (no finite place), indices in order: checked for every spot.
  std::vector<int> unfiledBaseHoles;
  // Planks moved since the filing or with a hole in no cell (indices, sorted): their holes are checked
  // wherever they are, for every spot.
  std::vector<int> movedPlanks;
  mutable std::vector<int> scratch;
};

}  // namespace Velmora
