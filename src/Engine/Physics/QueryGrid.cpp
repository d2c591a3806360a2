#include "Engine/Physics/QueryGrid.h"

#include <algorithm>
#include <cmath>

namespace Kiln {
namespace {

// A board hole's or a plank hole's box fits in one cell or spans a corner of four.
constexpr float CellSize = 1.0f;
// A box spanning more cells than this is looked at by every query instead of being filed in its cells.
constexpr uint64_t MaxCellsPerItem = 64;
// Cell coordinates are kept well inside int32 (boxes beyond this are far off any board: they count as large).
constexpr float MaxCoordinate = 1.0e6f;

}  // namespace

QueryGrid::Range QueryGrid::CellsOf(const b2AABB& box, bool& large) {
  large = false;
  const float values[] = {box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y};
  for (float v : values) {
    if (!(std::fabs(v) <= MaxCoordinate)) {
      large = true;
      return {};
    }
  }
  Range r;
  r.x0 = static_cast<int32_t>(std::floor(box.lowerBound.x / CellSize));
  r.y0 = static_cast<int32_t>(std::floor(box.lowerBound.y / CellSize));
  r.x1 = static_cast<int32_t>(std::floor(box.upperBound.x / CellSize));
  r.y1 = static_cast<int32_t>(std::floor(box.upperBound.y / CellSize));
  if (r.x1 < r.x0 || r.y1 < r.y0) {
    large = true;
    return {};
  }
  const uint64_t spanned = static_cast<uint64_t>(r.x1 - r.x0 + 1) * static_cast<uint64_t>(r.y1 - r.y0 + 1);
  large = spanned > MaxCellsPerItem;
  return r;
}

void QueryGrid::Insert(uint32_t item, const b2AABB& box) {
  if (item >= entries.size()) entries.resize(item + 1);
  Entry& e = entries[item];
  e.box = box;
  e.filed = true;
  e.seen = 0;
  File(item);
  ++filedCount;
}

void QueryGrid::Remove(uint32_t item) {
  if (item >= entries.size() || !entries[item].filed) return;
  Unfile(item);
  entries[item].filed = false;
  --filedCount;
}

void QueryGrid::Move(uint32_t item, const b2AABB& box) {
  Entry& e = entries[item];
  e.box = box;
  bool large = false;
  const Range range = CellsOf(box, large);
  if (large == e.large && (large || range == e.cells)) return;
  Unfile(item);
  File(item);
}

void QueryGrid::Clear() {
  entries.clear();
  // The cells stay: the next stage files its boxes in much the same places. With nothing filed they are
  // empty already.
  if (filedCount > 0) {
    for (auto& [key, items] : cells) items.clear();
  }
  largeItems.clear();
  filedCount = 0;
}

void QueryGrid::File(uint32_t item) {
  Entry& e = entries[item];
  e.cells = CellsOf(e.box, e.large);
  if (e.large) {
    largeItems.push_back(item);
    return;
  }
  const bool placed = e.Placed();
  for (int32_t x = e.cells.x0; x <= e.cells.x1; ++x) {
    for (int32_t y = e.cells.y0; y <= e.cells.y1; ++y) {
      std::vector<uint32_t>& list = cells[Key(x, y)];
      if (placed) e.places[e.PlaceOf(x, y)] = static_cast<uint32_t>(list.size());
      list.push_back(item);
    }
  }
}

void QueryGrid::Unfile(uint32_t item) {
  const Entry& e = entries[item];
  // Order inside a cell does not matter: queries sort what they find. The last item takes the freed place.
  if (e.large) {
    auto it = std::find(largeItems.begin(), largeItems.end(), item);
    if (it == largeItems.end()) return;
    *it = largeItems.back();
    largeItems.pop_back();
    return;
  }
  const bool placed = e.Placed();
  for (int32_t x = e.cells.x0; x <= e.cells.x1; ++x) {
    for (int32_t y = e.cells.y0; y <= e.cells.y1; ++y) {
      auto cell = cells.find(Key(x, y));
      if (cell == cells.end()) continue;
      std::vector<uint32_t>& list = cell->second;
      size_t at = placed ? e.places[e.PlaceOf(x, y)] : static_cast<size_t>(std::find(list.begin(), list.end(), item) - list.begin());
      if (at >= list.size() || list[at] != item) continue;
      const uint32_t moved = list.back();
      list[at] = moved;
      list.pop_back();
      if (moved != item && entries[moved].Placed()) entries[moved].places[entries[moved].PlaceOf(x, y)] = static_cast<uint32_t>(at);
    }
  }
}

bool QueryGrid::Unseen(uint32_t item, const b2AABB& box) {
  Entry& e = entries[item];
  if (e.seen == stamp) return false;
  e.seen = stamp;
  return b2TestOverlap(e.box, box);
}

}  // namespace Kiln
