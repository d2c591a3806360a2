#include "Game/Autoplayer.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardRig.h"
#include "Game/GameRandom.h"
#include "Game/LevelController.h"
#include "Game/LevelSolver.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

// A hanging plank swinging slower than this (degrees per second) is taken as settled for planning.
constexpr float SettledAngularSpeed = 4.0f;
// Looks in a row, 5 frames apart, that must find the board calm.
constexpr int CalmLooks = 6;
// Moves a stage may take beyond its first plan's length before the player gives up.
constexpr int SpareMoves = 25;
// Refused moves and nudges a stage may take before the player gives up.
constexpr int MaxRefusals = 6;
constexpr int MaxNudges = 10;

bool IsLive(const PlankBehavior* plank) {
  return plank->GetGameObject().ActiveInHierarchy() && !plank->IsBeingDisabled();
}

BaseHoleBehavior* BoardHoleOf(const ScrewBehavior& screw) {
  for (HoleBehavior* h : screw.ConnectedHoles()) {
    if (auto* base = dynamic_cast<BaseHoleBehavior*>(h)) return base;
  }
  return nullptr;
}

// The live screw the move means: the one in board hole `from`, or one standing in no board hole.
ScrewBehavior* ScrewFor(const StageLoader& loader, const SolverMove& move) {
  BaseHoleBehavior* from = move.from >= 0 ? loader.BaseHoles()[move.from] : nullptr;
  for (ScrewBehavior* screw : loader.Screws()) {
    if (screw->GetGameObject().ActiveInHierarchy() && BoardHoleOf(*screw) == from) return screw;
  }
  return nullptr;
}

}  // namespace

void Autoplayer::Settle() {
  const StageLoader& loader = rig.Loader();
  const int before = rig.ClearedStages();
  // A swinging plank is slow at each end of its swing: the board counts as calm only when it stays calm
  // over several looks in a row.
  int calmLooks = 0;
  for (int waited = 0; waited < MaxSettleFrames && rig.ClearedStages() == before; waited += 5) {
    bool calm = true;
    for (PlankBehavior* plank : loader.Planks()) {
      if (!IsLive(plank)) continue;
      if (plank->IsFlying()) {
        // Still falling, unless it has come to rest on something.
        const Kiln::Vector2 v = plank->Body()->Velocity();
        if (std::hypot(v.x, v.y) > 0.05f) calm = false;
      } else if (std::fabs(plank->Body()->AngularVelocity()) > SettledAngularSpeed) {
        calm = false;
      }
    }
    calmLooks = calm ? calmLooks + 1 : 0;
    if (calmLooks >= CalmLooks) return;
    rig.Step(5);
  }
}

bool Autoplayer::TryStageOnce(const StageData& stage, AutoplayResult& result) {
  auto fail = [&](const std::string& why) {
    result.reason = why;
    return false;
  };
  const double started = rig.SimulatedSeconds();
  if (!rig.LoadStage(stage)) return fail("physics did not resume after the stage was built");
  const int before = rig.ClearedStages();
  StageLoader& loader = rig.Loader();
  StagePlan plan;
  size_t next = 0;
  bool planned = false;
  int moves = 0, refusals = 0, nudges = 0, limit = SpareMoves;
  while (rig.ClearedStages() == before) {
    Settle();
    if (rig.ClearedStages() != before) break;
    if (moves > limit) return fail("gave up after " + std::to_string(moves) + " moves");
    BoardSnapshot board;
    std::string error;
    if (!BoardSnapshot::TryCapture(loader, true, board, error)) return fail(error);

    // Keep to the plan while the board is the one it expected and its next move still fits.
    bool onPlan = planned && next > 0 && next < plan.moves.size() && board.remaining == plan.remainingAfter[next - 1];
    uint64_t pins = 0;
    if (onPlan) {
      const SolverMove& m = plan.moves[next];
      onPlan = !board.occupied[m.to] && LevelSolver::SpotTakesScrew(board, m.to, board.remaining | board.loose, pins) &&
               ScrewFor(loader, m) != nullptr;
    }
    if (!onPlan) {
      if (planned) ++result.replans;
      plan = LevelSolver::Solve(board, LevelSolver::DefaultStateBudget, true);
      next = 0;
      if (!planned) limit = static_cast<int>(plan.moves.size()) + SpareMoves;
      planned = true;
      if (!plan.solved) return fail("no move sequence clears the board as it lies");
    }

    SolverMove move;
    if (next < plan.moves.size()) {
      move = plan.moves[next++];
    } else {
      // The model has nothing left to free, yet loose planks lie on the board: move a screw they rest on.
      if (++nudges > MaxNudges) return fail("loose planks stay on the board");
      planned = false;
      // Screws a loose plank lies on, taken in turn from one nudge to the next, each to the free spot
      // farthest from the plank.
      std::vector<ScrewBehavior*> under, others;
      Kiln::Vector3 lying{};
      for (ScrewBehavior* screw : loader.Screws()) {
        if (!screw->GetGameObject().ActiveInHierarchy()) continue;
        const Kiln::Vector3 p = screw->Position();
        bool touches = false;
        for (PlankBehavior* plank : loader.Planks()) {
          if (IsLive(plank) && plank->IsFlying() &&
              (plank->DoesPointOverlapsCollider({p.x, p.y + 0.3f, 0}) || plank->DoesPointOverlapsCollider(p))) {
            touches = true;
            lying = plank->Position();
          }
        }
        (touches ? under : others).push_back(screw);
      }
      if (!under.empty()) std::rotate(under.begin(), under.begin() + static_cast<long>(static_cast<size_t>(nudges) % under.size()), under.end());
      under.insert(under.end(), others.begin(), others.end());
      bool found = false;
      for (size_t k = 0; k < under.size() && !found; ++k) {
        ScrewBehavior* screw = under[k];
        float farthest = -1;
        for (size_t h = 0; h < board.occupied.size(); ++h) {
          if (board.occupied[h] ||
              !LevelSolver::SpotTakesScrew(board, static_cast<int>(h), board.remaining | board.loose, pins)) {
            continue;
          }
          const Kiln::Vector3 p = loader.BaseHoles()[h]->Position();
          const float d = std::hypot(p.x - lying.x, p.y - lying.y);
          if (d <= farthest) continue;
          farthest = d;
          move = {-1, static_cast<int>(h), 0};
          BaseHoleBehavior* from = BoardHoleOf(*screw);
          for (size_t f = 0; f < loader.BaseHoles().size(); ++f) {
            if (loader.BaseHoles()[f] == from) move.from = static_cast<int>(f);
          }
          found = true;
        }
      }
      if (!found) return fail("loose planks stay on the board and no screw can move");
    }

    ScrewBehavior* screw = ScrewFor(loader, move);
    BaseHoleBehavior* target = loader.BaseHoles()[move.to];
    bool moved = false;
    if (screw != nullptr) {
      rig.Tap(screw->Position());
      if (ScrewBehavior::SelectedScrew() == screw) {
        rig.Tap(target->Position());
        moved = target->IsActive();
        if (!moved && ScrewBehavior::SelectedScrew() == screw) rig.Tap(screw->Position());
      }
    }
    if (!moved) {
      if (++refusals > MaxRefusals) return fail("the game refused the planned moves");
      planned = false;
      // Something moved between the look and the tap (a plank still swinging): give it time.
      rig.Step(30 * refusals);
      continue;
    }
    ++moves;
    rig.Step(FramesAfterMove);
  }
  // A timed stage counts only when it was cleared before its timer ran out (the timer starts as the stage
  // is built, as in the game).
  const float timerLength = LevelController::StageTimerLength(rig.Settings(), stage);
  const double took = rig.SimulatedSeconds() - started;
  if (timerLength > 0.0f && took > timerLength) {
    return fail("cleared after " + std::to_string(static_cast<int>(std::ceil(took))) + " s, past the stage's " +
                std::to_string(static_cast<int>(timerLength)) + " s timer");
  }
  result.stageMoves.push_back(moves);
  result.moves += moves;
  return true;
}

bool Autoplayer::PlayStage(const StageData& stage, AutoplayResult& result) {
  // Physics can leave a board that no longer clears (a swinging plank coming to rest over the last free
  // holes); a player restarts the stage then, and so does the autoplayer.
  for (int attempt = 0;; ++attempt) {
    const int movesBefore = result.moves;
    if (TryStageOnce(stage, result)) return true;
    if (attempt >= MaxRestarts) return false;
    result.moves = movesBefore;
    ++result.restarts;
    result.reason.clear();
  }
}

AutoplayResult Autoplayer::PlayLevel(const LevelData& level, uint64_t swingSeed) {
  GameRandom::Seed(swingSeed);
  AutoplayResult result;
  const double start = rig.SimulatedSeconds();
  for (size_t s = 0; s < level.stages.size(); ++s) {
    if (!PlayStage(level.stages[s], result)) {
      result.reason = "stage " + std::to_string(s + 1) + ": " + result.reason;
      break;
    }
  }
  result.completed = result.reason.empty();
  rig.UnloadStage();
  result.simulatedSeconds = rig.SimulatedSeconds() - start;
  return result;
}

}  // namespace Velmora
