#include "Game/LevelSolver.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "Engine/GameObject.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardLayers.h"
#include "Game/HoleBehavior.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/RaycastController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

int PlankIndexOf(const std::vector<PlankBehavior*>& planks, const PlankBehavior* plank) {
  const auto it = std::find(planks.begin(), planks.end(), plank);
  return it == planks.end() ? -1 : static_cast<int>(it - planks.begin());
}

// The planks whose holes are among holes.
uint64_t PlanksOf(const std::vector<PlankBehavior*>& planks, const std::vector<HoleBehavior*>& holes) {
  uint64_t mask = 0;
  for (HoleBehavior* h : holes) {
    auto* plankHole = dynamic_cast<PlankHoleBehavior*>(h);
    if (plankHole == nullptr) continue;
    const int index = PlankIndexOf(planks, plankHole->Plank());
    if (index >= 0) mask |= uint64_t{1} << index;
  }
  return mask;
}

bool IsLive(const PlankBehavior* plank) {
  return plank->GetGameObject().ActiveInHierarchy() && !plank->IsBeingDisabled();
}

// Screws are interchangeable: a board is its planks and the multiset of (hole, pins) of its screws.
using Screws = std::vector<BoardSnapshot::Screw>;

void Canonical(Screws& screws) {
  std::sort(screws.begin(), screws.end(), [](const BoardSnapshot::Screw& a, const BoardSnapshot::Screw& b) {
    return a.hole != b.hole ? a.hole < b.hole : a.pins < b.pins;
  });
}

// Planks that exactly one screw holds.
uint64_t HeldOnce(const Screws& screws) {
  uint64_t once = 0, twice = 0;
  for (const BoardSnapshot::Screw& s : screws) {
    twice |= once & s.pins;
    once |= s.pins;
  }
  return once & ~twice;
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// A board's hash: its planks, its swinging planks and its screws in canonical order.
uint64_t HashOf(uint64_t remaining, uint64_t swinging, const BoardSnapshot::Screw* screws, size_t count) {
  uint64_t h = Mix(Mix(0x243f6a8885a308d3ull, remaining), swinging);
  for (size_t i = 0; i < count; ++i) h = Mix(Mix(h, static_cast<uint64_t>(static_cast<uint32_t>(screws[i].hole))), screws[i].pins);
  // A final avalanche, so that the low bits the table uses depend on every field.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

bool SameScrews(const BoardSnapshot::Screw* a, const BoardSnapshot::Screw* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i].hole != b[i].hole || a[i].pins != b[i].pins) return false;
  }
  return true;
}

bool ScrewBefore(const BoardSnapshot::Screw& a, const BoardSnapshot::Screw& b) {
  return a.hole != b.hole ? a.hole < b.hole : a.pins < b.pins;
}

// Puts screws[i], the only one out of place, back into canonical order.
void Reorder(Screws& screws, size_t i) {
  while (i > 0 && ScrewBefore(screws[i], screws[i - 1])) {
    std::swap(screws[i], screws[i - 1]);
    --i;
  }
  while (i + 1 < screws.size() && ScrewBefore(screws[i + 1], screws[i])) {
    std::swap(screws[i], screws[i + 1]);
    ++i;
  }
}

// Which spots take a screw for one set of remaining planks: it changes only when planks leave, so many boards
// share it.
struct Spots {
  std::vector<bool> takes;
  std::vector<uint64_t> pins;
};

}  // namespace

bool BoardSnapshot::TryCapture(const StageLoader& loader, bool settled, BoardSnapshot& out, std::string& error) {
  const std::vector<PlankBehavior*>& planks = loader.Planks();
  if (planks.size() > 64) {
    error = "a stage with " + std::to_string(planks.size()) + " planks is more than the solver models (64)";
    return false;
  }
  BoardSnapshot board;
  board.settled = settled;
  board.plankCount = static_cast<int>(planks.size());
  for (size_t i = 0; i < planks.size(); ++i) {
    if (!IsLive(planks[i])) continue;
    (planks[i]->IsFlying() ? board.loose : board.remaining) |= uint64_t{1} << i;
  }
  const std::vector<BaseHoleBehavior*>& holes = loader.BaseHoles();
  for (BaseHoleBehavior* hole : holes) {
    const Kiln::Vector3 h = hole->Position();
    std::vector<Entry> entries;
    for (IClickableObject* o : RaycastController::HasOverlapCircle2D({h.x, h.y}, hole->PhysicsRadius(),
                                                                      BoardLayers::ClickQueryMask)) {
      if (dynamic_cast<ScrewBehavior*>(o) != nullptr) continue;
      int plank = -1;
      if (auto* p = dynamic_cast<PlankBehavior*>(o)) plank = PlankIndexOf(planks, p);
      if (auto* ph = dynamic_cast<PlankHoleBehavior*>(o)) plank = PlankIndexOf(planks, ph->Plank());
      entries.push_back({o, plank});
    }
    board.around.push_back(std::move(entries));
    board.occupied.push_back(hole->IsActive());
  }
  for (ScrewBehavior* screw : loader.Screws()) {
    if (!screw->GetGameObject().ActiveInHierarchy()) continue;
    Screw s;
    for (HoleBehavior* h : screw->ConnectedHoles()) {
      if (auto* base = dynamic_cast<BaseHoleBehavior*>(h)) {
        const auto it = std::find(holes.begin(), holes.end(), base);
        if (it != holes.end()) s.hole = static_cast<int>(it - holes.begin());
      }
    }
    s.pins = PlanksOf(planks, screw->ConnectedHoles()) & board.remaining;
    board.screws.push_back(s);
  }
  out = std::move(board);
  return true;
}

bool LevelSolver::SpotTakesScrew(const BoardSnapshot& board, int hole, uint64_t present, uint64_t& pins) {
  pins = 0;
  std::vector<IClickableObject*> around;
  std::vector<int> plankOf;
  for (const BoardSnapshot::Entry& e : board.around[hole]) {
    if (e.plank >= 0 && (present & (uint64_t{1} << e.plank)) == 0) continue;
    around.push_back(e.object);
    plankOf.push_back(e.plank);
  }
  std::vector<HoleBehavior*> newHoles;
  if (!LevelController::SpotTakesScrew(around, newHoles)) return false;
  for (HoleBehavior* h : newHoles) {
    const auto it = std::find(around.begin(), around.end(), static_cast<IClickableObject*>(h));
    const int plank = plankOf[it - around.begin()];
    if (plank >= 0) pins |= uint64_t{1} << plank;
  }
  return true;
}

StagePlan LevelSolver::Solve(const BoardSnapshot& board, int stateBudget, bool firstPlanOnly) {
  StagePlan plan;
  const int holeCount = static_cast<int>(board.around.size());
  const size_t screwCount = board.screws.size();

  // Every board reached, by id: its screws (canonical order), its planks, how it was reached.
  std::vector<BoardSnapshot::Screw> screwPool;
  std::vector<uint64_t> remainingOf;
  // Planks swinging on their last screw: where they hang is unknown, so they cover nothing.
  std::vector<uint64_t> swingingOf;
  std::vector<int> parentOf;
  std::vector<SolverMove> moveOf;
  std::vector<uint64_t> hashOf;
  // Open addressing over board ids (-1: empty), sized a power of two and kept at most half full.
  std::vector<int> table(1024, -1);
  std::unordered_map<uint64_t, Spots> spotsFor;
  // Successors of each expanded board, for the dead-end count.
  std::vector<int> edgeStart, edges;

  auto grow = [&] {
    std::vector<int> bigger(table.size() * 2, -1);
    const size_t mask = bigger.size() - 1;
    for (int id : table) {
      if (id < 0) continue;
      size_t slot = hashOf[static_cast<size_t>(id)] & mask;
      while (bigger[slot] >= 0) slot = (slot + 1) & mask;
      bigger[slot] = id;
    }
    table.swap(bigger);
  };
  // The id of the board (screws in canonical order), added when it is new.
  auto add = [&](const Screws& screws, uint64_t remaining, uint64_t swinging, int parent, SolverMove move) -> int {
    const uint64_t hash = HashOf(remaining, swinging, screws.data(), screwCount);
    const size_t mask = table.size() - 1;
    size_t slot = hash & mask;
    for (; table[slot] >= 0; slot = (slot + 1) & mask) {
      const size_t id = static_cast<size_t>(table[slot]);
      if (hashOf[id] == hash && remainingOf[id] == remaining && swingingOf[id] == swinging &&
          SameScrews(&screwPool[id * screwCount], screws.data(), screwCount)) {
        return static_cast<int>(id);
      }
    }
    const int id = static_cast<int>(remainingOf.size());
    table[slot] = id;
    screwPool.insert(screwPool.end(), screws.begin(), screws.end());
    remainingOf.push_back(remaining);
    swingingOf.push_back(swinging);
    parentOf.push_back(parent);
    moveOf.push_back(move);
    hashOf.push_back(hash);
    if (remainingOf.size() * 2 > table.size()) grow();
    return id;
  };
  auto spots = [&](uint64_t remaining) -> const Spots& {
    auto it = spotsFor.find(remaining);
    if (it != spotsFor.end()) return it->second;
    Spots s{std::vector<bool>(holeCount), std::vector<uint64_t>(holeCount)};
    for (int h = 0; h < holeCount; ++h) s.takes[h] = SpotTakesScrew(board, h, remaining | board.loose, s.pins[h]);
    return spotsFor.emplace(remaining, std::move(s)).first->second;
  };

  Screws start = board.screws;
  Canonical(start);
  add(start, board.remaining, board.settled ? 0 : HeldOnce(start) & board.remaining, -1, {});
  // Scratch boards, reused from one expansion to the next.
  Screws screws, after;
  std::vector<bool> taken(holeCount, false);
  int goal = -1;
  for (size_t next = 0; next < remainingOf.size(); ++next) {
    const int id = static_cast<int>(next);
    edgeStart.push_back(static_cast<int>(edges.size()));
    const uint64_t remaining = remainingOf[id];
    if (remaining == 0) {
      if (goal < 0) goal = id;
      if (firstPlanOnly) break;
      continue;
    }
    if (static_cast<int>(remainingOf.size()) >= stateBudget) {
      plan.budgetHit = true;
      edgeStart.pop_back();
      break;
    }
    ++plan.statesSearched;
    screws.assign(screwPool.begin() + static_cast<long>(id * screwCount),
                  screwPool.begin() + static_cast<long>((id + 1) * screwCount));
    std::fill(taken.begin(), taken.end(), false);
    for (const BoardSnapshot::Screw& s : screws) {
      if (s.hole >= 0) taken[s.hole] = true;
    }
    const uint64_t swinging = swingingOf[id];
    const uint64_t heldOnce = HeldOnce(screws);
    const Spots& free = spots(remaining & ~swinging);
    for (size_t i = 0; i < screwCount; ++i) {
      // Two screws standing in no hole with the same pins are the same move.
      if (i > 0 && screws[i].hole < 0 && screws[i].hole == screws[i - 1].hole && screws[i].pins == screws[i - 1].pins) {
        continue;
      }
      for (int h = 0; h < holeCount; ++h) {
        if (taken[h] || !free.takes[h]) continue;
        after = screws;
        after[i] = {h, free.pins[h] & ~board.loose};
        uint64_t held = 0;
        for (const BoardSnapshot::Screw& s : after) held |= s.pins;
        // A plank that had two screws or more and now has one starts to swing.
        const uint64_t nowSwinging = (swinging | (HeldOnce(after) & ~heldOnce)) & held;
        Reorder(after, i);
        const int child = add(after, remaining & held, nowSwinging, id, {screws[i].hole, h, screws[i].pins});
        edges.push_back(child);
        // Breadth first, the first clear board generated is as near as any: no need to queue the rest.
        if (firstPlanOnly && (remaining & held) == 0) goal = child;
        if (goal >= 0 && firstPlanOnly) break;
      }
      if (goal >= 0 && firstPlanOnly) break;
    }
    if (goal >= 0 && firstPlanOnly) break;
  }
  edgeStart.push_back(static_cast<int>(edges.size()));
  const int expanded = static_cast<int>(edgeStart.size()) - 1;

  if (goal >= 0) {
    plan.solved = true;
    for (int id = goal; parentOf[id] >= 0; id = parentOf[id]) {
      plan.moves.push_back(moveOf[id]);
      plan.remainingAfter.push_back(remainingOf[id]);
    }
    std::reverse(plan.moves.begin(), plan.moves.end());
    std::reverse(plan.remainingAfter.begin(), plan.remainingAfter.end());
  }

  if (firstPlanOnly) return plan;
  // Boards that can still reach a clear board: walk the edges backwards from every clear board.
  const int total = static_cast<int>(remainingOf.size());
  std::vector<int> predStart(total + 1, 0), preds(edges.size());
  for (int id = 0; id < expanded; ++id) {
    for (int e = edgeStart[id]; e < edgeStart[id + 1]; ++e) ++predStart[edges[e] + 1];
  }
  for (int i = 0; i < total; ++i) predStart[i + 1] += predStart[i];
  std::vector<int> fill(predStart.begin(), predStart.end() - 1);
  for (int id = 0; id < expanded; ++id) {
    for (int e = edgeStart[id]; e < edgeStart[id + 1]; ++e) preds[fill[edges[e]]++] = id;
  }
  std::vector<bool> canClear(total, false);
  std::deque<int> queue;
  for (int id = 0; id < total; ++id) {
    if (remainingOf[id] == 0) {
      canClear[id] = true;
      queue.push_back(id);
    }
  }
  while (!queue.empty()) {
    const int id = queue.front();
    queue.pop_front();
    for (int p = predStart[id]; p < predStart[id + 1]; ++p) {
      if (!canClear[preds[p]]) {
        canClear[preds[p]] = true;
        queue.push_back(preds[p]);
      }
    }
  }
  for (int id = 0; id < expanded; ++id) {
    if (!canClear[id]) ++plan.deadEnds;
  }
  return plan;
}

}  // namespace Velmora
