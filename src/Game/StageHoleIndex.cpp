#include "Game/StageHoleIndex.h"

#include <algorithm>
#include <cmath>

#include "Game/BaseHoleBehavior.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"

namespace Velmora {
namespace {

float DistanceXY(Kiln::Vector3 a, Kiln::Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool Finite(Kiln::Vector3 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Spans of more cells than this are looked through whole (a reach far beyond a snap's).
constexpr int MaxCellSpan = 4;

}  // namespace

uint64_t StageHoleIndex::CellOf(int x, int y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

int StageHoleIndex::CellCoordinate(float v) {
  // Far-off or broken coordinates share the outermost cells; the distance check still decides.
  const float cell = std::floor(v / CellSize);
  if (!(cell > -1e9f)) return -1000000000;
  if (cell > 1e9f) return 1000000000;
  return static_cast<int>(cell);
}

StageHoleIndex::StageHoleIndex(const std::vector<BaseHoleBehavior*>& baseHoles, const std::vector<PlankBehavior*>& planks)
    : baseHoles(baseHoles), planks(planks) {
  // A hole without a finite place is in no cell; it is checked for every spot, as the walk would.
  baseEntries.reserve(baseHoles.size());
  for (size_t i = 0; i < baseHoles.size(); ++i) {
    const Kiln::Vector3 p = baseHoles[i]->Position();
    if (!Finite(p)) {
      unfiledBaseHoles.push_back(static_cast<int>(i));
      continue;
    }
    baseEntries.push_back({CellOf(CellCoordinate(p.x), CellCoordinate(p.y)), static_cast<int>(i)});
  }
  for (size_t i = 0; i < planks.size(); ++i) {
    for (const PlankHoleBehavior* hole : planks[i]->Holes()) {
      const Kiln::Vector3 p = hole->Position();
      if (!Finite(p)) {
        if (movedPlanks.empty() || movedPlanks.back() != static_cast<int>(i)) movedPlanks.push_back(static_cast<int>(i));
        continue;
      }
      plankEntries.push_back({CellOf(CellCoordinate(p.x), CellCoordinate(p.y)), static_cast<int>(i)});
    }
  }
  std::sort(baseEntries.begin(), baseEntries.end());
  std::sort(plankEntries.begin(), plankEntries.end());
}

void StageHoleIndex::Candidates(const std::vector<Entry>& entries, const std::vector<int>& unfiled, Kiln::Vector3 spot,
                                float reach, std::vector<int>& out) const {
  out.assign(unfiled.begin(), unfiled.end());
  const int x0 = CellCoordinate(spot.x - reach), x1 = CellCoordinate(spot.x + reach);
  const int y0 = CellCoordinate(spot.y - reach), y1 = CellCoordinate(spot.y + reach);
  if (!Finite(spot) || !(reach >= 0.0f) || x1 - x0 > MaxCellSpan || y1 - y0 > MaxCellSpan) {
    for (const Entry& e : entries) out.push_back(e.index);
  } else {
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) {
        const uint64_t cell = CellOf(x, y);
        auto it = std::lower_bound(entries.begin(), entries.end(), Entry{cell, -1});
        for (; it != entries.end() && it->cell == cell; ++it) out.push_back(it->index);
      }
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

BaseHoleBehavior* StageHoleIndex::FirstBaseHoleNear(Kiln::Vector3 spot, float reach) const {
  Candidates(baseEntries, unfiledBaseHoles, spot, reach, scratch);
  for (int i : scratch) {
    if (DistanceXY(baseHoles[static_cast<size_t>(i)]->Position(), spot) <= reach) return baseHoles[static_cast<size_t>(i)];
  }
  return nullptr;
}

void StageHoleIndex::PlankHolesNear(Kiln::Vector3 spot, float reach, std::vector<PlankHoleBehavior*>& out) const {
  out.clear();
  Candidates(plankEntries, movedPlanks, spot, reach, scratch);
  for (int i : scratch) {
    for (PlankHoleBehavior* hole : planks[static_cast<size_t>(i)]->Holes()) {
      if (DistanceXY(hole->Position(), spot) > reach) continue;
      out.push_back(hole);
      break;
    }
  }
}

void StageHoleIndex::PlankMoved(const PlankBehavior& plank) {
  auto it = std::find(planks.begin(), planks.end(), &plank);
  if (it == planks.end()) return;
  const int index = static_cast<int>(it - planks.begin());
  auto at = std::lower_bound(movedPlanks.begin(), movedPlanks.end(), index);
  if (at == movedPlanks.end() || *at != index) movedPlanks.insert(at, index);
}

}  // namespace Velmora
