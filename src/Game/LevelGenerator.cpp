#include "Game/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Game/Autoplayer.h"
#include "Game/BoardRig.h"
#include "Game/LevelSolver.h"
#include "Game/StageChecks.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

// The grid of hole spots: 6 columns and 9 rows, 0.9 apart, centred on the board.
constexpr float Pitch = 0.9f;
constexpr int Columns = 6;
constexpr int Rows = 9;
constexpr float FirstX = -2.25f;
constexpr float FirstY = -3.6f;
// Tries at placing one plank before it is left out.
constexpr int PlacementTries = 40;
// Boards a stage's search may hold while generating (bigger ones are too slow to be worth it).
constexpr int GeneratorStateBudget = 150000;
// Screws a plank starts with at most; its other holes stay free spots that pin it when a screw comes.
constexpr int MaxScrewsPerPlank = 2;

using Offsets = std::vector<Kiln::Vector2>;

// Hole layouts each shape can take, in its unrotated frame: every pair of holes lies a whole number of
// grid steps apart, so a quarter-turned plank keeps all its holes on spots, and every hole sits well
// inside the shape.
std::vector<Offsets> HoleLayouts(PlankType type) {
  const int value = static_cast<int>(type);
  if (value >= 1 && value <= 6) {
    const float end = 0.45f * static_cast<float>(value);
    std::vector<Offsets> layouts{{{-end, 0}, {end, 0}}};
    if (value >= 2) layouts.push_back({{-end, 0}, {-end + Pitch, 0}, {end, 0}});
    return layouts;
  }
  switch (type) {
    case PlankType::Custom_size_C: return {{{-0.9f, 0.9f}, {-0.9f, -0.9f}}, {{-0.9f, 0.9f}, {-0.9f, -0.9f}, {0, 0.9f}}, {{0, 0.9f}, {0, -0.9f}}};
    case PlankType::Custom_size_Circle: return {{{-0.45f, -0.45f}, {0.45f, 0.45f}}, {{-0.45f, 0.45f}, {0.45f, -0.45f}}, {{-0.45f, -0.45f}, {0.45f, -0.45f}, {0, 0}}};
    case PlankType::Custom_size_Donut: return {{{-0.9f, 0}, {0.9f, 0}}, {{-0.9f, 0}, {0, 0.9f}, {0.9f, 0}}};
    case PlankType::Custom_shape_Dot: return {{{0, 0}}};
    case PlankType::Custom_shape_Plus: return {{{0, 0.9f}, {0, -0.9f}}, {{-0.9f, 0}, {0.9f, 0}}, {{0, 0.9f}, {0.9f, 0}, {0, -0.9f}, {-0.9f, 0}}};
    case PlankType::Custom_shape_L: return {{{-0.6f, 1.2f}, {0.3f, -0.6f}}, {{-0.6f, 1.2f}, {-0.6f, -0.6f}}, {{-0.6f, 1.2f}, {-0.6f, -0.6f}, {0.3f, -0.6f}}};
    case PlankType::Custom_shape_Rect: return {{{-0.9f, 0}, {0.9f, 0}}, {{-0.9f, 0}, {0, 0}, {0.9f, 0}}};
    case PlankType::Custom_shape_Rhombus: return {{{0, 0.45f}, {0, -0.45f}}};
    case PlankType::Custom_shape_U: return {{{-0.9f, 0.9f}, {0.9f, 0.9f}}, {{-0.9f, -0.9f}, {0.9f, -0.9f}}, {{-0.9f, 0.9f}, {0.9f, 0.9f}, {0, -0.9f}}};
    case PlankType::Custom_shape_Square_big: return {{{-0.45f, -0.45f}, {0.45f, 0.45f}}, {{-0.45f, 0.45f}, {0.45f, 0.45f}}, {{-0.45f, -0.45f}, {0.45f, -0.45f}, {0.45f, 0.45f}, {-0.45f, 0.45f}}};
    case PlankType::Custom_shape_Square_small: return {{{0, 0}}};
    case PlankType::Custom_shape_Triangle: return {{{-0.45f, -0.45f}, {0.45f, -0.45f}}};
    case PlankType::Custom_shape_E: return {{{-0.8f, 0.9f}, {-0.8f, -0.9f}}, {{-0.8f, 0.9f}, {0.1f, 0}, {-0.8f, -0.9f}}, {{-0.8f, 0}, {0.1f, 0}}};
    case PlankType::Custom_shape_Star: return {{{0, 0}}};
    default: return {{{0, 0}}};
  }
}

Kiln::Vector2 Turn(Kiln::Vector2 p, int quarterTurns) {
  for (int i = 0; i < quarterTurns; ++i) p = {-p.y, p.x};
  return p;
}

// The spot at (x, y), or none when the point is not on one.
bool SpotAt(Kiln::Vector2 p, int& column, int& row) {
  const float fx = (p.x - FirstX) / Pitch, fy = (p.y - FirstY) / Pitch;
  column = static_cast<int>(std::lround(fx));
  row = static_cast<int>(std::lround(fy));
  return std::fabs(fx - static_cast<float>(column)) < 0.02f && std::fabs(fy - static_cast<float>(row)) < 0.02f &&
         column >= 0 && column < Columns && row >= 0 && row < Rows;
}

Kiln::Vector2 SpotPosition(int column, int row) {
  return {FirstX + Pitch * static_cast<float>(column), FirstY + Pitch * static_cast<float>(row)};
}

float Round3(float v) { return std::round(v * 1000.0f) / 1000.0f; }

// Solves the stage loaded on the rig and adds its figures to score; the plan, for the caller's checks.
bool ScoreLoadedStage(BoardRig& rig, int stateBudget, LevelScore& score, StagePlan& plan, std::string& error) {
  BoardSnapshot board;
  if (!BoardSnapshot::TryCapture(rig.Loader(), false, board, error)) return false;
  plan = LevelSolver::Solve(board, stateBudget);
  if (!plan.solved) {
    error = plan.budgetHit ? "the search ran out of room" : "no move sequence clears it";
    return false;
  }
  const int par = static_cast<int>(plan.moves.size());
  score.par += par;
  score.deadEnds += plan.deadEnds;
  score.statesSearched += plan.statesSearched;
  score.planks += board.plankCount;
  score.difficulty += LevelGenerator::StageDifficulty(par, plan.deadEnds, plan.statesSearched);
  return true;
}

}  // namespace

float LevelGenerator::StageDifficulty(int par, int deadEnds, int statesSearched) {
  const float trapShare = statesSearched > 0 ? static_cast<float>(deadEnds) / static_cast<float>(statesSearched) : 0.0f;
  return static_cast<float>(par) * (1.0f + 2.0f * trapShare);
}

bool LevelGenerator::TryLayOut(const GeneratorRequest& request, StageData& out) {
  std::vector<PlankType> shapes = request.shapes;
  if (shapes.empty()) shapes = {PlankType::Normal_size_2, PlankType::Normal_size_3, PlankType::Normal_size_4};
  auto pick = [&](int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random)); };
  StageData stage;
  // Spots holding a plank hole, and the layers whose planks have a hole there.
  std::map<std::pair<int, int>, std::set<int>> used;
  for (int i = 0; i < request.planks; ++i) {
    // Every requested layer gets a plank before layers repeat.
    const int layer = i < request.layers ? i : pick(request.layers);
    for (int t = 0; t < PlacementTries; ++t) {
      const PlankType type = shapes[static_cast<size_t>(pick(static_cast<int>(shapes.size())))];
      const std::vector<Offsets> layouts = HoleLayouts(type);
      const Offsets& holes = layouts[static_cast<size_t>(pick(static_cast<int>(layouts.size())))];
      const int turns = pick(4);
      const Kiln::Vector2 first = SpotPosition(pick(Columns), pick(Rows));
      const Kiln::Vector2 turned0 = Turn(holes[0], turns);
      const Kiln::Vector2 center{first.x - turned0.x, first.y - turned0.y};
      std::vector<std::pair<int, int>> spots;
      bool fits = true;
      for (const Kiln::Vector2& h : holes) {
        const Kiln::Vector2 p = Turn(h, turns);
        int c = 0, r = 0;
        if (!SpotAt({center.x + p.x, center.y + p.y}, c, r) || used[{c, r}].count(layer) != 0) {
          fits = false;
          break;
        }
        spots.push_back({c, r});
      }
      if (!fits) continue;
      PlankLevelData plank;
      plank.plankType = type;
      plank.plankLayer = layer;
      plank.position = {Round3(center.x), Round3(center.y), 0};
      plank.rotation = {0, 0, 90.0f * static_cast<float>(turns)};
      for (const Kiln::Vector2& h : holes) plank.screwsPositions.push_back({h.x, h.y, 0});
      for (const auto& s : spots) used[s].insert(layer);
      stage.planksData.push_back(std::move(plank));
      break;
    }
  }
  if (stage.planksData.empty()) return false;
  // Screws go into up to MaxScrewsPerPlank holes of each plank (a spot shared by planks serves all of them).
  std::set<std::pair<int, int>> screwed;
  for (const PlankLevelData& plank : stage.planksData) {
    std::vector<std::pair<int, int>> spots;
    const int turns = static_cast<int>(std::lround(plank.rotation.z / 90.0f)) & 3;
    for (const Kiln::Vector3& h : plank.screwsPositions) {
      const Kiln::Vector2 t = Turn({h.x, h.y}, turns);
      int c = 0, r = 0;
      if (SpotAt({plank.position.x + t.x, plank.position.y + t.y}, c, r)) spots.push_back({c, r});
    }
    int have = 0;
    for (const auto& s : spots) have += screwed.count(s) != 0 ? 1 : 0;
    std::shuffle(spots.begin(), spots.end(), random);
    for (const auto& s : spots) {
      if (have >= MaxScrewsPerPlank) break;
      if (screwed.insert(s).second) ++have;
    }
  }
  for (const auto& [spot, layers] : used) {
    const Kiln::Vector2 p = SpotPosition(spot.first, spot.second);
    stage.holePositions.push_back({{Round3(p.x), Round3(p.y), 0}, screwed.count(spot) != 0});
  }
  std::vector<std::pair<int, int>> empty;
  for (int c = 0; c < Columns; ++c) {
    for (int r = 0; r < Rows; ++r) {
      if (used.count({c, r}) == 0) empty.push_back({c, r});
    }
  }
  std::shuffle(empty.begin(), empty.end(), random);
  for (int k = 0; k < request.holeSlack && k < static_cast<int>(empty.size()); ++k) {
    const Kiln::Vector2 p = SpotPosition(empty[static_cast<size_t>(k)].first, empty[static_cast<size_t>(k)].second);
    stage.holePositions.push_back({{Round3(p.x), Round3(p.y), 0}, false});
  }
  std::shuffle(stage.holePositions.begin(), stage.holePositions.end(), random);
  out = std::move(stage);
  return true;
}

bool LevelGenerator::TryGenerateStage(const GeneratorRequest& request, StageData& out, LevelScore& score) {
  for (int attempt = 0; attempt < MaxStageAttempts; ++attempt) {
    StageData stage;
    if (!TryLayOut(request, stage)) continue;
    // Take out planks the board cannot hold (in a plank of their layer, off the board) and build again.
    bool clean = false;
    for (int pass = 0; pass < 4 && !clean; ++pass) {
      if (!rig.LoadStage(stage)) break;
      std::set<int> drop;
      bool holed = false;
      for (const StageProblem& p : StageChecks::CheckLoaded(stage, rig.Loader())) {
        if (p.plank < 0 || drop.count(p.plank) != 0) continue;
        if (p.coveredScrewHole >= 0 && p.holeFits) {
          // A plank over a screw it has room for gets a hole there: the screw pins it too, which ties the
          // planks together instead of thinning the board out.
          PlankLevelData& plank = stage.planksData[static_cast<size_t>(p.plank)];
          const Kiln::Vector3 at = stage.holePositions[static_cast<size_t>(p.coveredScrewHole)].position;
          const int turns = static_cast<int>(std::lround(plank.rotation.z / 90.0f)) & 3;
          const Kiln::Vector2 local = Turn({at.x - plank.position.x, at.y - plank.position.y}, (4 - turns) & 3);
          plank.screwsPositions.push_back({Round3(local.x), Round3(local.y), 0});
          holed = true;
        } else {
          drop.insert(p.plank);
        }
      }
      clean = drop.empty() && !holed;
      for (auto it = drop.rbegin(); it != drop.rend(); ++it) stage.planksData.erase(stage.planksData.begin() + *it);
      if (!clean) {
        // Board holes no plank hole needs any more become free ones.
        for (HoleData& h : stage.holePositions) {
          bool needed = false;
          for (const PlankLevelData& p : stage.planksData) {
            for (const Kiln::Vector3& o : p.screwsPositions) {
              const Kiln::Vector2 t = Turn({o.x, o.y}, static_cast<int>(std::lround(p.rotation.z / 90.0f)) & 3);
              if (std::hypot(p.position.x + t.x - h.position.x, p.position.y + t.y - h.position.y) < 0.05f) needed = true;
            }
          }
          if (!needed) h.hasScrew = false;
        }
      }
    }
    if (!clean || static_cast<int>(stage.planksData.size()) < std::max(1, request.planks * 2 / 3)) continue;
    std::set<int> layers;
    for (const PlankLevelData& p : stage.planksData) layers.insert(p.plankLayer);
    if (static_cast<int>(layers.size()) < request.layers) continue;
    LevelScore stageScore;
    StagePlan plan;
    std::string error;
    if (!ScoreLoadedStage(rig, GeneratorStateBudget, stageScore, plan, error) || plan.budgetHit || plan.moves.size() < 2) {
      continue;
    }
    score.par += stageScore.par;
    score.deadEnds += stageScore.deadEnds;
    score.statesSearched += stageScore.statesSearched;
    score.planks += stageScore.planks;
    score.difficulty += stageScore.difficulty;
    out = std::move(stage);
    return true;
  }
  return false;
}

bool LevelGenerator::TryGenerate(const GeneratorRequest& request, int attempts, LevelData& out, LevelScore& score,
                                 std::string& error) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    LevelData level;
    LevelScore s;
    // Stages are kept one by one, each once the autoplayer has completed it on its own: a long level does
    // not have to come out right in every stage at once.
    for (int tries = 0; static_cast<int>(level.stages.size()) < request.stages && tries < 3 * request.stages; ++tries) {
      StageData stage;
      LevelScore stageScore;
      if (!TryGenerateStage(request, stage, stageScore)) break;
      LevelData alone;
      alone.stages = {stage};
      rig.UnloadStage();
      if (!Autoplayer(rig).PlayLevel(alone).completed) continue;
      s.par += stageScore.par;
      s.deadEnds += stageScore.deadEnds;
      s.statesSearched += stageScore.statesSearched;
      s.planks += stageScore.planks;
      s.difficulty += stageScore.difficulty;
      level.stages.push_back(std::move(stage));
    }
    if (static_cast<int>(level.stages.size()) < request.stages) continue;
    rig.UnloadStage();
    Autoplayer player(rig);
    if (!player.PlayLevel(level).completed) continue;
    out = std::move(level);
    score = s;
    return true;
  }
  error = "no level for the request was solved and completed in " + std::to_string(attempts) + " tries";
  return false;
}

namespace {

// The first displayed level the generator makes; the ones before it are made by hand.
constexpr int FirstGeneratedLevel = 12;
constexpr int LastPlannedLevel = 101;

// Shapes in the order the catalogue brings them in, one every few levels.
constexpr PlankType ShapeOrder[] = {
    PlankType::Normal_size_3,         PlankType::Normal_size_2,        PlankType::Normal_size_4,
    PlankType::Normal_size_1,         PlankType::Custom_size_Circle,   PlankType::Custom_shape_Square_big,
    PlankType::Normal_size_5,         PlankType::Custom_shape_Rect,    PlankType::Custom_shape_Dot,
    PlankType::Custom_shape_L,        PlankType::Custom_shape_Triangle, PlankType::Custom_shape_Plus,
    PlankType::Custom_shape_U,        PlankType::Normal_size_6,        PlankType::Custom_shape_Rhombus,
    PlankType::Custom_size_C,         PlankType::Custom_shape_Square_small, PlankType::Custom_shape_E,
    PlankType::Custom_size_Donut,     PlankType::Custom_shape_Star,
};
constexpr int LevelsPerNewShape = 4;
// Planks one generated stage holds at most.
constexpr int MaxPlanksPerStage = 7;
// Progress from which ordinary levels have two or three stages.
constexpr float LongTail = 0.6f;

float Progress(int number) {
  return std::clamp(static_cast<float>(number - FirstGeneratedLevel) /
                        static_cast<float>(LastPlannedLevel - FirstGeneratedLevel), 0.0f, 1.0f);
}

}  // namespace

GeneratorRequest LevelGenerator::ForCatalogueLevel(int number) {
  const float t = Progress(number);
  const bool breather = number % 5 == 0 && number % 10 != 0;
  const bool long_ = number % 10 == 0;
  GeneratorRequest r;
  r.layers = std::min(6, 2 + static_cast<int>(std::lround(5.0f * t)));
  // Boards stop growing at MaxPlanksPerStage (bigger ones are past what the solver can search through);
  // from there on levels grow by stages instead.
  r.planks = std::max(r.layers, std::min(MaxPlanksPerStage, 3 + static_cast<int>(std::lround(6.0f * t))) + (breather ? -1 : 0));
  r.holeSlack = t < 0.3f ? 2 : 1;
  const int usual = t < LongTail ? 1 + (number % 3 == 0 ? 1 : 0) : 2 + (number % 3 == 0 ? 1 : 0);
  r.stages = long_ ? (t > 0.6f ? 4 : 3) : breather ? 1 : usual;
  const int known = std::min(static_cast<int>(std::size(ShapeOrder)),
                             3 + (number - FirstGeneratedLevel) / LevelsPerNewShape);
  for (int i = 0; i < known; ++i) r.shapes.push_back(ShapeOrder[i]);
  // The newest shape shows up more often on the level that brings it in and the few after it.
  if (known > 3) r.shapes.insert(r.shapes.end(), 3, ShapeOrder[known - 1]);
  return r;
}

float LevelGenerator::TargetDifficulty(int number) {
  const float t = Progress(number);
  // Rises over the catalogue, climbs within each run of five and drops back at its breather.
  const float base = 4.0f + 10.0f * t;
  const float tooth = number % 5 == 0 ? 0.6f : 0.85f + 0.1f * static_cast<float>(number % 5);
  const float stages = static_cast<float>(ForCatalogueLevel(number).stages);
  return base * tooth * (1.0f + 0.6f * (stages - 1.0f));
}

bool LevelGenerator::TryGenerateForCatalogue(int number, int candidates, LevelData& out, LevelScore& score,
                                             std::string& error) {
  GeneratorRequest request = ForCatalogueLevel(number);
  const float target = TargetDifficulty(number);
  bool found = false;
  for (int c = 0; c < candidates || !found; ++c) {
    LevelData level;
    LevelScore s;
    if (!TryGenerate(request, 3, level, s, error)) {
      // Too tight for random layouts to come out solvable: loosen the plan a step and try again.
      if (found) continue;
      if (request.holeSlack < 4) {
        ++request.holeSlack;
      } else if (request.planks > std::max(request.layers + 1, 5)) {
        // Smaller boards before fewer stages: a level keeps its length.
        --request.planks;
        request.holeSlack = ForCatalogueLevel(number).holeSlack;
      } else if (request.layers > 4) {
        --request.layers;
        request.holeSlack = ForCatalogueLevel(number).holeSlack;
      } else if (request.stages > 1) {
        --request.stages;
        request.holeSlack = ForCatalogueLevel(number).holeSlack;
      } else if (request.planks > request.layers + 1) {
        --request.planks;
      } else if (request.layers > 3) {
        --request.layers;
      } else {
        return false;
      }
      continue;
    }
    if (!found || std::fabs(s.difficulty - target) < std::fabs(score.difficulty - target)) {
      out = std::move(level);
      score = s;
      found = true;
    }
  }
  if (!found) return false;
  // Every seventh level is played against the clock: a little over the time a steady player needs.
  if (number % 7 == 0) {
    for (size_t i = 0; i < out.stages.size(); ++i) {
      out.stages[i].timerOverride = {true, 30.0f + 8.0f * static_cast<float>(score.par) / static_cast<float>(out.stages.size())};
    }
  }
  // The longer levels pay more.
  if (number % 10 == 0) out.overrideLevelReward = {true, 100};
  return true;
}

bool LevelGenerator::TryScore(BoardRig& rig, const LevelData& level, LevelScore& score, std::string& error) {
  LevelScore s;
  for (size_t i = 0; i < level.stages.size(); ++i) {
    if (!rig.LoadStage(level.stages[i])) {
      error = "stage " + std::to_string(i + 1) + ": physics did not resume";
      return false;
    }
    StagePlan plan;
    if (!ScoreLoadedStage(rig, LevelSolver::DefaultStateBudget, s, plan, error)) {
      error = "stage " + std::to_string(i + 1) + ": " + error;
      return false;
    }
  }
  rig.UnloadStage();
  score = s;
  return true;
}

}  // namespace Velmora
