#pragma once
// Finds a move sequence that clears a stage, over the board's own rules.
//
// The solver does not restate the rules. A BoardSnapshot is taken from a live stage: for every board hole the
// clickables that the tap resolution would collect around it (the same circle query, in the same depth order),
// and for every screw the holes it holds. Deciding whether a spot takes a screw is then the move rule itself
// (LevelController::TryGetMoveHoles) run on that list with the planks that have left filtered out, and the
// planks a screw pins there are the plank holes that rule hands back. What the search adds is the
// bookkeeping between moves: a plank leaves when no screw holds it any more; a plank still held stays where
// the snapshot saw it and keeps covering what it covered there. Stages are independent, so a level's plan is
// its stages' plans in order.
//
// A plank held by two or more screws stays where the snapshot saw it. A plank left on one screw swings and
// hangs somewhere the snapshot cannot tell: from then on the model lets it cover nothing (and offer no hole)
// until it falls. Planks hanging on one screw when the snapshot was taken cover what they cover there when
// the board had come to rest (`settled`), and swing like the others when it had not (a stage just built).
// The autoplayer takes a new snapshot after every move and plans again when the board differs from the plan.
//
// The search is breadth first, so the plan is a shortest one (its length is the par). It explores every board
// reachable from the start, up to a state budget, and counts the dead ends: boards from which the stage can
// no longer be cleared. Main thread only (the snapshot holds pointers into the live stage; search while it
// stays loaded).

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora {

class IClickableObject;
class StageLoader;

// The board of a loaded stage as the move rule sees it.
struct BoardSnapshot {
  // One clickable around a board hole: the object and the plank it belongs to (-1: a board hole, the board).
  struct Entry {
    IClickableObject* object = nullptr;
    int plank = -1;
  };
  struct Screw {
    // Index in holes of the board hole the screw stands in, or -1 when it stands in none.
    int hole = -1;
    // Planks whose holes this screw goes through (bit i: plank i of the loader's list).
    uint64_t pins = 0;
  };
  // Per board hole (the loader's order): what the tap resolution collects around it, front to back,
  // screws left out (a free hole holds none, and screws move).
  std::vector<std::vector<Entry>> around;
  // Board holes a screw stands in now.
  std::vector<bool> occupied;
  std::vector<Screw> screws;
  // Planks still on the board and held by a screw.
  uint64_t remaining = 0;
  // Planks on the board that no screw holds. The model lets them lie where they are, covering what they
  // cover; on a board just captured they are usually falling and gone a moment later.
  uint64_t loose = 0;
  int plankCount = 0;
  // Planks on one screw are at rest where they lie (see the top of this file).
  bool settled = false;

  // Reads a loaded stage whose physics runs (the queries see nothing while it is paused). False with a
  // reason when the stage cannot be modelled (more than 64 planks).
  static bool TryCapture(const StageLoader& loader, bool settled, BoardSnapshot& out, std::string& error);
};

// One move: the screw standing at board hole `from` goes into board hole `to`. A screw that stands in no
// board hole has `from` -1 and is told apart by the planks it pins (`fromPins`).
struct SolverMove {
  int from = -1;
  int to = -1;
  uint64_t fromPins = 0;
};

struct StagePlan {
  bool solved = false;
  // A shortest sequence of moves; empty when the stage clears by itself or is not solved.
  std::vector<SolverMove> moves;
  // The planks still held after each move of moves, as the model expects them.
  std::vector<uint64_t> remainingAfter;
  // Boards taken off the queue and expanded.
  int statesSearched = 0;
  // Reached boards from which the stage can no longer be cleared (a lower bound when budgetHit).
  int deadEnds = 0;
  // The budget stopped the search before every board was seen.
  bool budgetHit = false;
};

class LevelSolver {
 public:
  // States the search may hold before it stops looking further (the plan found so far stands).
  static constexpr int DefaultStateBudget = 400000;

  // Plans the stage from the snapshot's board. With firstPlanOnly the search stops at the first clear
  // board (the plan is as short, but dead ends are not counted): what a player re-planning needs.
  static StagePlan Solve(const BoardSnapshot& board, int stateBudget = DefaultStateBudget, bool firstPlanOnly = false);

  // True when board hole `hole` would take a screw with the planks of `present` on the board; pins are
  // then the planks a screw put there would hold. The move rule, run on the hole's list without the planks
  // that have left.
  static bool SpotTakesScrew(const BoardSnapshot& board, int hole, uint64_t present, uint64_t& pins);
};

}  // namespace Velmora
