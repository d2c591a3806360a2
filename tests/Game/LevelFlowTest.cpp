#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "Framework/AudioClip.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/AudioDevice.h"
#include "Framework/AudioSettings.h"
#include "Game/GameController.h"
#include "Game/GameScreens.h"
#include "Game/GameplayTimer.h"
#include "Game/LevelController.h"
#include "Game/LevelSave.h"
#include "Game/ProgressCheckpoint.h"
#include "Game/SkinsManager.h"
#include "Game/StageLoader.h"
#include "Progression/ProgressionFixture.h"

namespace Velmora {
namespace {

// The screens as the flow sees them: every request is written down; hidden pages report at once.
class RecordingScreens final : public IGameScreens {
 public:
  std::vector<std::string> calls;
  std::vector<int> activeStages;
  int levelNumber = 0;
  int stageCount = 0;
  int transitions = 0;
  int indicatorShown = 0;
  int indicatorHidden = 0;
  // When set, the transition's fade covers the screen only when the test runs heldFade.
  bool holdFade = false;
  std::function<void()> heldFade;

  void ShowGamePage() override { calls.push_back("game"); }
  void HideGamePage(std::function<void()> onHidden) override {
    calls.push_back("hide game");
    if (onHidden) onHidden();
  }
  void LevelStarted(int number, int stages) override {
    levelNumber = number;
    stageCount = stages;
  }
  void SetActiveStage(int stageIndex) override { activeStages.push_back(stageIndex); }
  void ShowStageComplete(std::function<void()> onMaxFade) override {
    ++transitions;
    if (holdFade) {
      heldFade = std::move(onMaxFade);
    } else {
      onMaxFade();
    }
  }
  void ShowNoMoreMovesIndicator() override { ++indicatorShown; }
  void HideNoMoreMovesIndicator(bool) override { ++indicatorHidden; }
  void PowerUpsLevelFinished() override {}
  void ShowCompletePage() override { calls.push_back("complete"); }
  void ShowGameOverPage() override { calls.push_back("game over"); }
  void OpenMainMenu() override { calls.push_back("menu"); }
};

class LevelFlowTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    GameScreens::Set(&screens);
  }
  void TearDown() override {
    // GameScreens holds a pointer to a member of this fixture, so it is cleared before the fixture
    // goes away.
    GameScreens::Set(nullptr);
    BoardFixture::TearDown();
  }
  // A stage of `planks` bars, each on one screw of its own at the board's top.
  static StageData Bars(int planks, float timerOverride = 0) {
    StageData s;
    for (int i = 0; i < planks; ++i) {
      // Bars are 1.5 apart from the top down: four of them lie at y = 3, 1.5, 0 and -1.5.
      const float y = 3.0f - static_cast<float>(i) * 1.5f;
      s.holePositions.push_back(Hole(-1, y, true));
      // The plank is centred at x = 0 and its screw offset is -1, which puts the screw on the
      // board hole at x = -1.
      s.planksData.push_back(Plank(i, 0, y, {{-1, 0, 0}}));
    }
    // One hole without a screw, away from the bars, so a screw has somewhere to go.
    s.holePositions.push_back(Hole(2, -3));
    // With 0 the stage keeps its default and the game's own timer length applies.
    if (timerOverride > 0) s.timerOverride = {true, timerOverride};
    return s;
  }
  void UseLevels(std::vector<LevelData> levels) {
    LevelController::SetDatabase(std::make_shared<LevelDatabase>(std::move(levels)));
  }
  void UseSettings(const std::function<void(GameData&)>& edit) {
    auto data = std::make_shared<GameData>();
    edit(*data);
    GameController::SetData(data);
  }
  void Load(int index) {
    // A finished or failed level leaves the game inactive, so it is switched on again before each
    // load.
    GameController::SetGameActive(true);
    ASSERT_TRUE(controller->LoadLevel(index, nullptr));
    // Fifteen frames are a quarter of a second of game time; tests that count seconds after a load
    // have to add it.
    StepFrames(15);
  }
  // Planks leaving the board one by one, as a catch or the destroy power-up reports them.
  static void PlanksLeave(int count) {
    for (int i = 0; i < count; ++i) LevelController::UpdateDestroyedPlanks();
  }
  RecordingScreens screens;
};

TEST_F(LevelFlowTest, StagesFollowBehindTheTransitionAndTheLastCompletesTheLevelOnce) {
  UseSettings([](GameData& d) { d.gameplayTimer = {true, 90}; });
  LevelData level;
  // Only the middle stage brings its own time, 30 s; the first and third fall back to the 90 s of
  // the settings.
  level.stages = {Bars(4), Bars(2, 30), Bars(1)};
  UseLevels({level});
  Load(0);
  EXPECT_EQ(screens.levelNumber, 1);
  EXPECT_EQ(screens.stageCount, 3);
  EXPECT_TRUE(LevelController::Timer().IsActive());
  EXPECT_EQ(LevelController::Timer().MaxTime(), 90);

  PlanksLeave(3);
  EXPECT_EQ(screens.transitions, 0) << "three of four planks do not clear the stage";
  PlanksLeave(1);
  EXPECT_EQ(screens.transitions, 1);
  // The stage number moves on at once, while the new board and its timer come with a later frame.
  EXPECT_EQ(LevelController::StageId(), 1);
  EXPECT_FALSE(LevelController::Timer().IsActive()) << "the timer is reset between stages";
  StepFrames(2);
  EXPECT_EQ(LevelController::GetStageLoader()->AmountOfPlanks(), 2) << "the next stage is built a frame later";
  EXPECT_EQ(screens.activeStages, std::vector<int>{1});
  EXPECT_EQ(LevelController::Timer().MaxTime(), 30) << "the stage's own length";

  PlanksLeave(2);
  StepFrames(2);
  // The 30 s belonged to the middle stage alone and must not carry over into the third.
  EXPECT_EQ(LevelController::Timer().MaxTime(), 90);
  PlanksLeave(1);
  // Three stages make two transitions; clearing the last one leads to the complete page instead.
  EXPECT_EQ(screens.transitions, 2);
  EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "complete"), 1);
  EXPECT_FALSE(LevelController::IsRaycastEnabled());
  EXPECT_FALSE(GameController::IsGameActive());
  EXPECT_EQ(ProgressCheckpoint::LastReason(), CheckpointReason::LevelComplete);
  EXPECT_EQ(LevelController::MaxReachedLevelIndex(), 1);

  // The level has already ended here, so neither a second completion nor a late failure may open
  // another page.
  GameController::OnLevelCompleted();
  GameController::OnLevelFailed();
  EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "complete"), 1) << "a second end is ignored";
  EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "game over"), 0);
}

TEST_F(LevelFlowTest, RewardsPayTheLevelOnceAndReplaysAMultipleOfTen) {
  // A replay pays a share of the first reward, rounded to tens with ties going to the even ten. 20
  // % of 50 is 10; 20 % of 75 is 15 and becomes 20; 20 % of 25 is 5 and becomes 0.
  const struct {
    int perLevel;
    int levelOverride;  // 0: none
    int replayPercent;  // -1: share switched off
    int first, replay;
  } cases[] = {
      {50, 0, 20, 50, 10}, {50, 75, 20, 75, 20}, {50, 25, 20, 25, 0}, {100, 0, 50, 100, 50}, {50, 0, -1, 50, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.perLevel) + "/" + std::to_string(c.levelOverride) + "/" + std::to_string(c.replayPercent));
    UseSettings([&](GameData& d) {
      d.coinsRewardPerLevel = c.perLevel;
      // The first value switches the share on; -1 in the table turns it off and a replay then pays
      // nothing.
      d.replayingLevelRewardPercent = {c.replayPercent >= 0, c.replayPercent};
    });
    LevelData level;
    level.stages = {Bars(1)};
    if (c.levelOverride > 0) level.overrideLevelReward = {true, c.levelOverride};
    level.powerUpsReward = {{0, 2}};
    UseLevels({level, level});
    *LevelController::Save() = LevelSave();
    // The save was just replaced by a new one, so level 0 counts as never completed and the first
    // reward is due.
    Load(0);
    PlanksLeave(1);
    EXPECT_TRUE(LevelController::FirstTimeCompletedLevel());
    EXPECT_EQ(LevelController::GetCurrentLevelReward(), c.first);
    ASSERT_EQ(LevelController::GetPUReward().size(), 1u);
    EXPECT_EQ(LevelController::GetPUReward()[0].amount, 2);
    // The same level again, with the save kept: the reached index is now past it, which makes this
    // a replay.
    Load(0);
    PlanksLeave(1);
    EXPECT_FALSE(LevelController::FirstTimeCompletedLevel()) << "level 1 again is a replay";
    EXPECT_EQ(LevelController::GetCurrentLevelReward(), c.replay);
    EXPECT_TRUE(LevelController::GetPUReward().empty()) << "a replay grants no power-up";
  }
}

TEST_F(LevelFlowTest, TheTimerRunsOutIntoTheGameOverAndIsOffWhenDisabled) {
  UseSettings([](GameData& d) { d.gameplayTimer = {false, 2}; });
  LevelData level;
  level.stages = {Bars(2)};
  UseLevels({level});
  Load(0);
  EXPECT_FALSE(LevelController::Timer().IsActive()) << "no timer unless the game's timer is on";
  StepSeconds(3);
  EXPECT_TRUE(GameController::IsGameActive());

  UseSettings([](GameData& d) { d.gameplayTimer = {true, 2}; });
  Load(0);
  std::vector<double> shown;
  LevelController::Timer().OnTimeSpanChanged.Add([&](double span) { shown.push_back(span); });
  StepSeconds(2.5);
  EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "game over"), 1);
  EXPECT_FALSE(LevelController::IsRaycastEnabled());
  EXPECT_FALSE(GameController::IsGameActive());
  EXPECT_EQ(ProgressCheckpoint::LastReason(), CheckpointReason::LevelFailed);
  ASSERT_EQ(shown.size(), 1u) << "the display hears of the last second, not of the time running out";
  EXPECT_EQ(GameplayTimer::Format(shown[0]), "00:00");

  // Planks that were still falling when the time ran out do not complete the failed level.
  PlanksLeave(2);
  EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "complete"), 0);
  EXPECT_EQ(LevelController::MaxReachedLevelIndex(), 0);
  EXPECT_EQ(LevelController::DisplayedLevelIndex(), 0) << "a replay plays the failed level again";
  EXPECT_FALSE(LevelController::HasStageToReload()) << "a failed level has no stage to restart";

  // A popup closing after the level was completed resumes the timer it paused: nothing is failed then.
  std::vector<std::string> sounds;
  Brindle::AudioController::Init(std::make_shared<Brindle::MemoryAudioStorage>(), std::make_unique<Velmora::Testing::RecordingAudioDevice>(sounds));
  Load(0);
  PlanksLeave(2);
  ASSERT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "complete"), 1);
  LevelController::Timer().Resume();
  StepSeconds(3);
  EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "game over"), 1) << "only the first level's";
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), Brindle::AudioController::Clips().levelFailed.Name()), 0);
}

TEST_F(LevelFlowTest, GameplayTimerCountsWholeSecondsAndFinishesOnce) {
  GameplayTimer timer;
  int finished = 0;
  std::vector<std::string> shown;
  timer.OnTimerFinished.Add([&] { ++finished; });
  timer.OnTimeSpanChanged.Add([&](double span) { shown.push_back(GameplayTimer::Format(span)); });
  timer.SetMaxTime(61.5f);
  timer.Start();
  EXPECT_EQ(GameplayTimer::Format(timer.CurrentTimeSpan()), "01:01");
  timer.Update(0.4f);
  EXPECT_TRUE(shown.empty()) << "61.1 s still shows 01:01";
  // 60.9 s are left now. The time is cut to whole seconds, so the display changes from 01:01 to
  // 01:00.
  timer.Update(0.2f);
  EXPECT_EQ(shown, std::vector<std::string>{"01:00"});
  timer.Pause();
  timer.Update(10.0f);
  EXPECT_EQ(shown.size(), 1u) << "a paused timer stands still";
  timer.Resume();
  // Far more than the time left: the timer stops at 0 instead of going negative, and the update
  // after it must not finish a second time.
  timer.Update(100.0f);
  timer.Update(1.0f);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(timer.CurrentTime(), 0.0f);
  // Reset stops the timer and puts the full 61.5 s back, ready for another Start.
  timer.Reset();
  EXPECT_FALSE(timer.IsActive());
  EXPECT_EQ(timer.CurrentTime(), 61.5f);
  // Minutes are not turned into hours: 6000 s are 100 minutes.
  EXPECT_EQ(GameplayTimer::Format(6000.0), "100:00");
}

// A board whose only free hole is covered by a plank without a hole there: no move is left.
TEST_F(LevelFlowTest, NoMoreMovesShowsOnTheSixthBlockedPassFromOneCheckEvenAfterTwoLoads) {
  StageData blocked;
  // Screws sit at x = -1 and 0 and the free hole at x = 1. The plank has holes for the two screws
  // and none over the free one.
  blocked.holePositions = {Hole(-1, 0, true), Hole(0, 0, true), Hole(1, 0)};
  blocked.planksData = {Plank(0, 0, 0, {{-1, 0, 0}, {0, 0, 0}})};
  LevelData level;
  level.stages = {blocked};
  UseLevels({level});
  Load(0);
  Load(0);
  EXPECT_TRUE(LevelController::IsObstructedCheckRunning());
  // 2.85 s since the second load: five passes of its check (a check left from the first load would have
  // made its sixth by now).
  StepSeconds(2.6);
  EXPECT_EQ(screens.indicatorShown, 0) << "five blocked passes are not yet enough";
  // That makes about 3.35 s since the load, and the sixth pass falls in this last half second.
  StepSeconds(0.5);
  EXPECT_EQ(screens.indicatorShown, 1) << "one check: one indicator on the sixth pass";
  StepSeconds(2.0);
  EXPECT_EQ(screens.indicatorShown, 1) << "not shown again until a usable hole resets the count";

  // Load switches the game on by itself, so it has to be switched off again right after it.
  GameController::SetGameActive(false);
  Load(0);
  GameController::SetGameActive(false);
  // Longer than the 3.35 s that were enough above, so a check that ignored the inactive game would
  // have shown the indicator.
  StepSeconds(4.0);
  EXPECT_EQ(screens.indicatorShown, 1) << "never while the game is not active";
  LevelController::UnloadLevel();
  EXPECT_FALSE(LevelController::IsObstructedCheckRunning());
}

TEST_F(LevelFlowTest, ReloadStageKeepsTheStageAndRebuildsItFromItsData) {
  LevelData level;
  level.stages = {Bars(1), Bars(3)};
  UseLevels({level});
  Load(0);
  PlanksLeave(1);
  StepFrames(15);
  ASSERT_EQ(LevelController::StageId(), 1);
  // Two of three planks gone leave the stage open but its counter at 2, something the reload has
  // to undo.
  PlanksLeave(2);
  LevelController::PlaceAdditionalBaseHole({2, 2, 0});
  // Counted with the extra hole: three screw holes, the free one and the added one make 5, and 4
  // must remain after the reload.
  const size_t holes = LevelController::GetStageLoader()->BaseHoles().size();
  controller->ReloadStage();
  EXPECT_EQ(LevelController::GetStageLoader()->StageLoaded(), false) << "the old board goes at once";
  StepFrames(2);
  EXPECT_EQ(LevelController::StageId(), 1);
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), 0);
  EXPECT_EQ(LevelController::GetStageLoader()->AmountOfPlanks(), 3);
  EXPECT_EQ(LevelController::GetStageLoader()->BaseHoles().size(), holes - 1) << "the extra hole goes with the old board";
}

// A plank still falling when the stage-restart popup opens can complete the level under it; the restart
// then has no stage left to rebuild and leaves the completed level alone.
TEST_F(LevelFlowTest, AStageRestartAfterTheLastStageWasClearedChangesNothing) {
  LevelData level;
  level.stages = {Bars(1), Bars(2)};
  UseLevels({level});
  Load(0);
  PlanksLeave(1);
  StepFrames(2);
  PlanksLeave(2);
  ASSERT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "complete"), 1);
  ASSERT_EQ(LevelController::StageId(), 2);

  GameController::ReplayStage();
  controller->ReloadStage();
  StepFrames(2);
  EXPECT_FALSE(GameController::IsGameActive()) << "the completed level stays over";
  EXPECT_EQ(LevelController::StageId(), 2);
  EXPECT_EQ(LevelController::GetStageLoader()->AmountOfPlanks(), 2) << "the last stage's board stays as it was";
  EXPECT_EQ(screens.activeStages, std::vector<int>{1});
}

// Leaving the level while a stage's fade or a restart is still on its way builds nothing behind the menu,
// and a restart asked for just before the same level starts again does not build a second board.
TEST_F(LevelFlowTest, DeferredStageBuildsAreDroppedOnceTheLevelIsLeft) {
  UseSettings([](GameData& d) { d.gameplayTimer = {true, 90}; });
  LevelData level;
  level.stages = {Bars(1), Bars(2)};
  UseLevels({level});
  Load(0);
  screens.holdFade = true;
  PlanksLeave(1);
  ASSERT_TRUE(screens.heldFade);
  GameController::ReturnToMenu();
  screens.heldFade();
  StepFrames(2);
  EXPECT_FALSE(LevelController::GetStageLoader()->StageLoaded()) << "no next stage behind the menu";
  EXPECT_FALSE(LevelController::Timer().IsActive());

  screens.holdFade = false;
  Load(0);
  controller->ReloadStage();
  GameController::ReturnToMenu();
  StepFrames(2);
  EXPECT_FALSE(LevelController::GetStageLoader()->StageLoaded()) << "no restarted stage behind the menu";

  Load(0);
  const size_t boardObjects = LevelController::GetSkinsManager()->CreatedObjectCount();
  controller->ReloadStage();
  GameController::SetGameActive(true);
  ASSERT_TRUE(controller->LoadLevel(0, nullptr));
  StepFrames(2);
  EXPECT_EQ(LevelController::GetStageLoader()->AmountOfPlanks(), 1);
  EXPECT_EQ(LevelController::GetSkinsManager()->CreatedObjectCount(), boardObjects) << "one board, not two";
}

}  // namespace
}  // namespace Velmora
