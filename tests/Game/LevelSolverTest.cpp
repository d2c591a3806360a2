#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Application.h"
#include "Framework/Tween.h"
#include "Game/Autoplayer.h"
#include "Game/BoardAssets.h"
#include "Game/BoardRig.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelSolver.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/PlankBehavior.h"
#include "Engine/GameObject.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

// Small stages built in code on the shipped skin: a 4-long bar has its holes 1.8 either side of its middle.
class LevelSolverTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    std::string error;
    ASSERT_TRUE(BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) << error;
    ASSERT_TRUE(BoardRig::TryCreate(settings, rig, error)) << error;
  }
  void TearDown() override {
    rig.reset();
    TestApp::TearDown();
  }

  static HoleData Hole(float x, float y, bool screw) { return HoleData{{x, y, 0}, screw}; }
  static PlankLevelData Bar(int layer, float x, float y, std::vector<Kiln::Vector3> holes, float rotation = 0) {
    PlankLevelData p;
    p.plankType = PlankType::Normal_size_4;
    p.plankLayer = layer;
    p.position = {x, y, 0};
    p.rotation = {0, 0, rotation};
    p.screwsPositions = std::move(holes);
    return p;
  }

  StagePlan SolveStage(const StageData& stage) {
    EXPECT_TRUE(rig->LoadStage(stage));
    BoardSnapshot board;
    std::string error;
    EXPECT_TRUE(BoardSnapshot::TryCapture(rig->Loader(), false, board, error)) << error;
    return LevelSolver::Solve(board);
  }

  std::shared_ptr<GameData> settings;
  std::unique_ptr<BoardRig> rig;
};

// A bar on two screws and one free hole below it.
StageData OneBar() {
  StageData s;
  s.holePositions = {{{-1.8f, 1, 0}, true}, {{1.8f, 1, 0}, true}, {{0, -2, 0}, false}};
  PlankLevelData bar;
  bar.plankType = PlankType::Normal_size_4;
  bar.position = {0, 1, 0};
  bar.screwsPositions = {{-1.8f, 0, 0}, {1.8f, 0, 0}};
  s.planksData = {bar};
  return s;
}

TEST_F(LevelSolverTest, CapturedBoardReadsPinsAndCoveringFromTheLiveStage) {
  StageData stage = OneBar();
  // A second bar on layer 1 lies over the free hole with no hole of its own there, held by one screw.
  stage.holePositions.push_back(Hole(0, -3.5f, true));
  stage.planksData.push_back(Bar(1, 0, -2.75f, {{-0.75f, 0, 0}}, 90));
  ASSERT_TRUE(rig->LoadStage(stage));
  BoardSnapshot board;
  std::string error;
  ASSERT_TRUE(BoardSnapshot::TryCapture(rig->Loader(), false, board, error)) << error;
  ASSERT_EQ(board.screws.size(), 3u);
  EXPECT_EQ(board.remaining, 0b11u);
  EXPECT_EQ(board.screws[0].hole, 0);
  EXPECT_EQ(board.screws[0].pins, 0b01u);
  EXPECT_EQ(board.screws[2].pins, 0b10u);
  uint64_t pins = 0;
  // The covered hole is blocked while the upper bar is there, free once it has gone.
  EXPECT_FALSE(LevelSolver::SpotTakesScrew(board, 2, board.remaining, pins));
  EXPECT_TRUE(LevelSolver::SpotTakesScrew(board, 2, 0b01, pins));
  EXPECT_EQ(pins, 0u);
  // A hole the lower bar has a hole over takes a screw and pins the bar.
  EXPECT_TRUE(LevelSolver::SpotTakesScrew(board, 0, board.remaining, pins));
  EXPECT_EQ(pins, 0b01u);
}

TEST_F(LevelSolverTest, PlansAreShortestAndCountWhatTheyMet) {
  struct Case {
    const char* name;
    StageData stage;
    bool solved;
    size_t par;
    bool deadEnds;
  };
  StageData covered = OneBar();
  // The only free hole lies under the bar's middle: no screw can ever move.
  covered.holePositions[2] = Hole(0, 1, false);
  StageData lower = OneBar();
  // The free hole lies under a second bar held by two screws; a spare hole off to the side lets one of
  // them out, and the bar then swings clear.
  lower.holePositions.push_back(Hole(0, -3.5f, true));
  lower.holePositions.push_back(Hole(0, -1.0f, true));
  lower.holePositions.push_back(Hole(2.4f, -3.0f, false));
  lower.planksData.push_back(Bar(1, 0, -2.75f, {{-0.75f, 0, 0}, {1.75f, 0, 0}}, 90));
  const Case cases[] = {
      {"one bar: out at one end, then the other", OneBar(), true, 2, false},
      {"the only free hole covered", covered, false, 0, true},
      {"a plank over the free hole", lower, true, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StagePlan plan = SolveStage(c.stage);
    EXPECT_EQ(plan.solved, c.solved);
    EXPECT_EQ(plan.moves.size(), c.par);
    EXPECT_EQ(plan.moves.size(), plan.remainingAfter.size());
    EXPECT_GT(plan.statesSearched, 0);
    EXPECT_EQ(plan.deadEnds > 0, c.deadEnds);
    EXPECT_FALSE(plan.budgetHit);
    if (c.solved) {
      EXPECT_EQ(plan.remainingAfter.back(), 0u);
    }
  }
}

TEST_F(LevelSolverTest, TheBudgetStopsTheSearchAndSaysSo) {
  const StagePlan plan = [&] {
    EXPECT_TRUE(rig->LoadStage(OneBar()));
    BoardSnapshot board;
    std::string error;
    EXPECT_TRUE(BoardSnapshot::TryCapture(rig->Loader(), false, board, error));
    return LevelSolver::Solve(board, 2);
  }();
  EXPECT_TRUE(plan.budgetHit);
  EXPECT_FALSE(plan.solved);
}

TEST_F(LevelSolverTest, TheAutoplayerClearsAStageWithRealTaps) {
  LevelData level;
  level.stages = {OneBar(), OneBar()};
  Autoplayer player(*rig);
  const AutoplayResult result = player.PlayLevel(level);
  EXPECT_TRUE(result.completed) << result.reason;
  EXPECT_EQ(rig->ClearedStages(), 2);
  ASSERT_EQ(result.stageMoves.size(), 2u);
  EXPECT_EQ(result.moves, result.stageMoves[0] + result.stageMoves[1]);
  EXPECT_GE(result.stageMoves[0], 2);
  EXPECT_GT(result.simulatedSeconds, 0.5);
}

TEST_F(LevelSolverTest, ALoosePlankRestingOnAScrewFallsWhenTheScrewLeaves) {
  // A square with no screws drops onto two screws that hold nothing, comes to rest there and sleeps.
  StageData stage;
  stage.holePositions = {Hole(-0.6f, -2, true), Hole(0.6f, -2, true), Hole(2.25f, 3, false)};
  PlankLevelData square;
  square.plankType = PlankType::Custom_shape_Square_big;
  square.position = {0, 0, 0};
  stage.planksData = {square};
  ASSERT_TRUE(rig->LoadStage(stage));
  rig->Step(240);
  PlankBehavior* plank = rig->Loader().Planks()[0];
  ASSERT_TRUE(plank->GetGameObject().ActiveSelf());
  ASSERT_GT(plank->Position().y, -1.5f) << "the square should lie on the screws";
  ScrewBehavior* screw = rig->Loader().Screws()[1];
  rig->Tap(screw->Position());
  rig->Tap(rig->Loader().BaseHoles()[2]->Position());
  ASSERT_TRUE(rig->Loader().BaseHoles()[2]->IsActive());
  for (int i = 0; i < 300 && rig->ClearedStages() == 0; ++i) rig->Step(1);
  EXPECT_EQ(rig->ClearedStages(), 1);
}

TEST_F(LevelSolverTest, ATimedStageCountsOnlyWhenClearedInTime) {
  LevelData level;
  level.stages = {OneBar()};
  level.stages[0].timerOverride = {true, 1.0f};
  settings->gameplayTimer = {true, 120.0f};
  AutoplayResult result = Autoplayer(*rig).PlayLevel(level);
  EXPECT_FALSE(result.completed);
  EXPECT_NE(result.reason.find("past the stage's 1 s timer"), std::string::npos) << result.reason;
  EXPECT_EQ(result.restarts, Autoplayer::MaxRestarts);

  // The stage's own length counts only while the game's timer is on.
  settings->gameplayTimer = {false, 120.0f};
  result = Autoplayer(*rig).PlayLevel(level);
  EXPECT_TRUE(result.completed) << result.reason;
  level.stages[0].timerOverride = {false, 0.0f};
  settings->gameplayTimer = {true, 1.0f};
  EXPECT_FALSE(Autoplayer(*rig).PlayLevel(level).completed);
}

TEST_F(LevelSolverTest, TheAutoplayerSaysWhyItStopped) {
  StageData covered = OneBar();
  covered.holePositions[2] = Hole(0, 1, false);
  LevelData level;
  level.stages = {covered};
  const AutoplayResult result = Autoplayer(*rig).PlayLevel(level);
  EXPECT_FALSE(result.completed);
  EXPECT_EQ(result.reason, "stage 1: no move sequence clears the board as it lies");
}

}  // namespace
}  // namespace Velmora
