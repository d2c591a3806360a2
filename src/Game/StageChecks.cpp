/*
 * Compares a stage that has been built on the board with its record and lists what is wrong with
 * the layout. CheckLoaded samples the plank areas with physics queries to find planks past the
 * board's edge or overlapping within a layer, then tests plank holes, planks that cover a screw,
 * and board holes. Loaded planks are first matched to their records, so that a problem carries the
 * record's index and not the loader's. It only reads the scene, which must already hold the
 * planks' colliders.
 */
#include "Game/StageChecks.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Game/BoardLayers.h"
#include "Engine/Transform.h"
#include "Engine/GameObject.h"
#include "Game/BaseBehavior.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

// Spacing of the points a plank's area is sampled at, world units.
constexpr float SampleStep = 0.12f;
// Sampled area around the board, world units beyond its edge.
constexpr float SampleMargin = 1.5f;
// Points on a ring around a hole's centre that must lie inside its plank too.
constexpr int RingPoints = 8;

// An axis-aligned area in world units; its edges count as inside.
struct Rect {
  float minX, minY, maxX, maxY;
  bool Contains(float x, float y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

// A board at (1, 0) of size 4 by 6 gives x from -1 to 3 and y from -3 to 3. With no board or no
// box collider the area shrinks to a single point, so practically everything counts as off the
// board.
Rect BoardRect(const StageLoader& loader) {
  const BaseBehavior* board = loader.BaseBoard();
  const Kiln::Vector2 size = board != nullptr && board->BoxCollider() != nullptr ? board->BoxCollider()->Size()
                                                                                   : Kiln::Vector2{0, 0};
  const Kiln::Vector3 c = board != nullptr ? board->Position() : Kiln::Vector3{};
  return {c.x - size.x / 2, c.y - size.y / 2, c.x + size.x / 2, c.y + size.y / 2};
}

// True when the point and a ring of points `radius` around it all lie inside the plank.
bool RingInside(const PlankBehavior& plank, Kiln::Vector3 c, float radius) {
  bool inside = plank.DoesPointOverlapsCollider(c);
  // Steps round the circle in 45 degree turns and stops at the first point outside. With radius 0
  // the ring falls together with the centre.
  for (int k = 0; k < RingPoints && inside; ++k) {
    const float angle = 6.2831853f * static_cast<float>(k) / RingPoints;
    inside = plank.DoesPointOverlapsCollider({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle), 0});
  }
  return inside;
}

// True when a hole like the plank's own ones would lie wholly inside it at point c.
bool HoleFits(const PlankBehavior& plank, Kiln::Vector3 c) {
  const std::vector<PlankHoleBehavior*>& holes = plank.Holes();
  // The first hole's radius stands for all holes of the plank; a plank without holes never fits
  // one.
  const float r = !holes.empty() && holes[0]->Collider() != nullptr ? holes[0]->Collider()->Radius() : 0.0f;
  return !holes.empty() && RingInside(plank, c, r);
}

}  // namespace

std::vector<int> StageChecks::RecordIndexOfPlanks(const StageData& record, const StageLoader& loader) {
  std::vector<int> index;
  // Marks records already taken, so identical ones are paired in order: if records 2 and 5 are
  // equal, the first such plank gets 2 and the next gets 5. A plank without data or without a
  // match gets -1.
  std::vector<bool> used(record.planksData.size(), false);
  for (PlankBehavior* plank : loader.Planks()) {
    int found = -1;
    for (size_t i = 0; i < record.planksData.size() && plank->Data(); ++i) {
      if (!used[i] && record.planksData[i] == *plank->Data()) {
        found = static_cast<int>(i);
        used[i] = true;
        break;
      }
    }
    index.push_back(found);
  }
  return index;
}

std::vector<StageProblem> StageChecks::CheckLoaded(const StageData& record, const StageLoader& loader) {
  std::vector<StageProblem> problems;
  const std::vector<int> recordIndex = RecordIndexOfPlanks(record, loader);
  const std::vector<PlankBehavior*>& planks = loader.Planks();
  const Rect board = BoardRect(loader);

  // The planks' areas, sampled: one physics query per point over the board and a margin round it.
  std::vector<bool> off(planks.size(), false);
  std::set<std::pair<size_t, size_t>> overlapping;
  // A board 4 wide gives (4 + 3) / 0.12 = 58.3, cut to 58; the loop includes its end, so 59
  // columns are sampled, the last one 0.04 short of the outer margin.
  const int columns = static_cast<int>((board.maxX - board.minX + 2 * SampleMargin) / SampleStep);
  const int rows = static_cast<int>((board.maxY - board.minY + 2 * SampleMargin) / SampleStep);
  std::vector<size_t> here;
  for (int cx = 0; cx <= columns; ++cx) {
    for (int cy = 0; cy <= rows; ++cy) {
      const float x = board.minX - SampleMargin + static_cast<float>(cx) * SampleStep;
      const float y = board.minY - SampleMargin + static_cast<float>(cy) * SampleStep;
      here.clear();
      for (Kiln::Collider2D* c : Kiln::Physics2D::OverlapPoint({x, y}, 1 << BoardLayers::Plank)) {
        auto* plank = c->GetGameObject().GetComponent<PlankBehavior>();
        const auto it = std::find(planks.begin(), planks.end(), plank);
        if (it == planks.end()) continue;
        const size_t i = static_cast<size_t>(it - planks.begin());
        // A plank with several colliders at this point is still listed once.
        if (std::find(here.begin(), here.end(), i) == here.end()) here.push_back(i);
      }
      for (size_t a = 0; a < here.size(); ++a) {
        if (!board.Contains(x, y)) off[here[a]] = true;
        for (size_t b = 0; b < here.size(); ++b) {
          // Comparing with < takes each pair in one order only, and the set keeps a pair found at
          // many points down to a single problem.
          if (here[a] < here[b] && planks[here[a]]->Layer() == planks[here[b]]->Layer()) {
            overlapping.insert({here[a], here[b]});
          }
        }
      }
    }
  }
  for (size_t i = 0; i < planks.size(); ++i) {
    if (off[i]) problems.push_back({recordIndex[i], -1, "planksData", "the plank reaches past the edge of the board"});
  }
  for (const auto& [i, j] : overlapping) {
    // The problem is filed under the plank that comes later in the loader's list, and the text
    // names the earlier one, counted from 1.
    problems.push_back({recordIndex[j], -1, "planksData",
                        "lies in plank " + std::to_string(recordIndex[i] + 1) + " of the same layer (they collide)"});
  }
  for (size_t i = 0; i < planks.size(); ++i) {
    const std::vector<PlankHoleBehavior*>& holes = planks[i]->Holes();
    for (size_t h = 0; h < holes.size(); ++h) {
      // Without a collider the radius is 0 and only the hole's centre is tested.
      const float r = holes[h]->Collider() != nullptr ? holes[h]->Collider()->Radius() : 0.0f;
      const bool inside = RingInside(*planks[i], holes[h]->Position(), r);
      if (!inside) problems.push_back({recordIndex[i], static_cast<int>(h), "screwsPositions", "the hole is not inside its plank"});
    }
  }
  const std::vector<BaseHoleBehavior*>& holes = loader.BaseHoles();
  // A screw goes through the planks it pins; any other plank lying where it stands would hold its shaft in
  // solid wood, and physics shoves that plank off its screws as soon as the stage starts.
  for (const ScrewBehavior* screw : loader.Screws()) {
    const Kiln::CircleCollider2D* shaft = screw->Collider();
    if (shaft == nullptr) continue;
    const Kiln::Vector3 p = screw->Position();
    const Kiln::Vector3 scale = screw->GetTransform().LossyScale();
    // The larger axis scale gives the world radius: 0.2 at scale (1, -1.5) becomes 0.3. The query
    // below needs only this number, so the screw's own collider may still be off.
    const float radius = shaft->Radius() * std::max(std::fabs(scale.x), std::fabs(scale.y));
    int hole = -1;
    for (size_t i = 0; i < holes.size() && i < record.holePositions.size(); ++i) {
      const Kiln::Vector3 q = holes[i]->Position();
      // Finds the board hole under the screw by position, within 0.001; hole stays -1 when none
      // matches.
      if (std::hypot(p.x - q.x, p.y - q.y) < 1e-3f) hole = static_cast<int>(i);
    }
    std::set<size_t> reported;
    for (Kiln::Collider2D* c : Kiln::Physics2D::OverlapCircle({p.x, p.y}, radius, 1 << BoardLayers::Plank)) {
      auto* plank = c->GetGameObject().GetComponent<PlankBehavior>();
      const auto it = std::find(planks.begin(), planks.end(), plank);
      if (it == planks.end()) continue;
      const size_t i = static_cast<size_t>(it - planks.begin());
      // A plank counts as pinned when one of the screw's connected holes belongs to it; board
      // holes fail the cast and are passed over.
      const bool pinned = std::any_of(screw->ConnectedHoles().begin(), screw->ConnectedHoles().end(), [&](HoleBehavior* h) {
        auto* own = dynamic_cast<PlankHoleBehavior*>(h);
        return own != nullptr && own->Plank() == plank;
      });
      // Each covering plank is reported once per screw, however many of its colliders the circle
      // touches.
      if (pinned || !reported.insert(i).second) continue;
      StageProblem problem{recordIndex[i], -1, "planksData",
                           "covers the screw in board hole " + std::to_string(hole + 1) + " but has no hole there"};
      // The field keeps the index counted from 0, while the text above counts from 1.
      problem.coveredScrewHole = hole;
      problem.holeFits = HoleFits(*plank, p);
      problems.push_back(problem);
    }
  }
  for (size_t i = 0; i < holes.size() && i < record.holePositions.size(); ++i) {
    const Kiln::Vector3 p = holes[i]->Position();
    const float r = holes[i]->ColliderRadius();
    // The area is axis-aligned, so two opposite corners of the square around the hole are enough.
    // A hole at x = 1.9 with radius 0.25 reaches 2.15 and fails on a board that ends at 2.
    if (!board.Contains(p.x - r, p.y - r) || !board.Contains(p.x + r, p.y + r)) {
      problems.push_back({-1, static_cast<int>(i), "holePositions", "the hole is not on the board"});
    }
    // Starting at i + 1 tests each pair once; the problem is filed under the later hole.
    for (size_t j = i + 1; j < holes.size() && j < record.holePositions.size(); ++j) {
      const Kiln::Vector3 q = holes[j]->Position();
      if (std::hypot(p.x - q.x, p.y - q.y) < MinHoleSpacing) {
        problems.push_back({-1, static_cast<int>(j), "holePositions",
                            "lies closer than 0.6 to hole " + std::to_string(i + 1)});
      }
    }
  }
  return problems;
}

}  // namespace Velmora
