#pragma once
// A uniform grid of boxes, for the pieces the physics world keeps for queries only (PhysicsWorld). A board's
// holes are many, small and mostly still, and a stage files and drops all of them at once: filing a box here
// costs a few cell lookups, where a balanced tree pays a descent and its rotations, and a point or a small
// circle looks at the few cells it touches. Boxes that span many cells (a whole board) are kept apart and
// looked at by every query.
//
// Items are small integers chosen by the caller (places in its own table). Not thread-safe; main thread only.
// Units: metres.

#include <box2d/b2_collision.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Kiln {

class QueryGrid {
 public:
  // Files item with box (item must not be filed yet).
  void Insert(uint32_t item, const b2AABB& box);
  // Takes item out (no-op when it is not filed).
  void Remove(uint32_t item);
  // Gives a filed item its new box.
  void Move(uint32_t item, const b2AABB& box);
  // Calls visit(item) once for every filed item whose box overlaps box, in no particular order.
  template <typename Visit>
  void Query(const b2AABB& box, const Visit& visit);
  // Takes every item out.
  void Clear();

 private:
  struct Range {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool operator==(const Range&) const = default;
  };
  // An item in at most this many cells knows its place in each cell's list, so it leaves the cell at once
  // however full the cell is (a stage's plank holes are filed where their bodies wait before they are placed).
  static constexpr int KnownPlaces = 4;
  struct Entry {
    b2AABB box;
    Range cells;
    bool filed = false;
    bool large = false;
    uint32_t seen = 0;
    // Places in the lists of its cells, column by column, when it spans at most KnownPlaces cells.
    uint32_t places[KnownPlaces] = {};
    bool Placed() const { return !large && (cells.x1 - cells.x0 + 1) * (cells.y1 - cells.y0 + 1) <= KnownPlaces; }
    int PlaceOf(int32_t x, int32_t y) const { return (x - cells.x0) * (cells.y1 - cells.y0 + 1) + (y - cells.y0); }
  };
  static Range CellsOf(const b2AABB& box, bool& large);
  static uint64_t Key(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  }
  void File(uint32_t item);
  void Unfile(uint32_t item);
  bool Unseen(uint32_t item, const b2AABB& box);

  std::vector<Entry> entries;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
  std::vector<uint32_t> largeItems;
  size_t filedCount = 0;
  uint32_t stamp = 0;
};

template <typename Visit>
void QueryGrid::Query(const b2AABB& box, const Visit& visit) {
  if (filedCount == 0) return;
  if (++stamp == 0) {
    for (Entry& e : entries) e.seen = 0;
    stamp = 1;
  }
  for (uint32_t item : largeItems) {
    if (Unseen(item, box)) visit(item);
  }
  bool wide = false;
  const Range range = CellsOf(box, wide);
  const uint64_t spanned = static_cast<uint64_t>(range.x1 - range.x0 + 1) * static_cast<uint64_t>(range.y1 - range.y0 + 1);
  if (wide || spanned > filedCount) {
    // A query wider than the items are many: looking at each item is cheaper than at each cell.
    for (uint32_t item = 0; item < entries.size(); ++item) {
      if (entries[item].filed && !entries[item].large && Unseen(item, box)) visit(item);
    }
    return;
  }
  for (int32_t x = range.x0; x <= range.x1; ++x) {
    for (int32_t y = range.y0; y <= range.y1; ++y) {
      auto it = cells.find(Key(x, y));
      if (it == cells.end()) continue;
      for (uint32_t item : it->second) {
        if (Unseen(item, box)) visit(item);
      }
    }
  }
}

}  // namespace Kiln
