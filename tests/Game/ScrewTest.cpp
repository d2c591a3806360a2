#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Transform.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardFeedback.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/ScrewAnimator.h"
#include "Game/PowerUps/PUBoardBehaviors.h"
#include "Game/ScrewBehavior.h"
#include "Game/ScrewJointBehavior.h"
#include "Game/StageLoader.h"

namespace Velmora {
namespace {

class ScrewTest : public BoardFixture {};

TEST_F(ScrewTest, SelectingAnotherScrewFirstScrewsTheSelectedOneBackIn) {
  StageData s;
  s.holePositions = {Hole(-1, 0, true), Hole(1, 0, true)};
  Play(s);
  ScrewBehavior* a = ScrewAt(0);
  ScrewBehavior* b = ScrewAt(1);
  // Both listeners write into one vector, so the comparison also proves the order across the two
  // screws. Each entry carries the last trigger fired by then, which shows that the trigger goes
  // out before the event.
  std::vector<std::string> order;
  a->Deselected().Add([&] { order.push_back("a deselected " + a->Animator()->FiredTriggers().back()); });
  b->Selected().Add([&] { order.push_back("b selected " + b->Animator()->FiredTriggers().back()); });
  a->OnObjectClicked(a->Position());
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), a);
  b->OnObjectClicked(b->Position());
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), b);
  EXPECT_EQ(order, (std::vector<std::string>{"a deselected Screw In", "b selected Unscrew"}));
  // Two picks, a then b, with a placed back in between; the last tap on b comes after these
  // counts.
  EXPECT_EQ(BoardFeedback::SoundCount(BoardSound::ScrewPick), 2);
  EXPECT_EQ(BoardFeedback::SoundCount(BoardSound::ScrewPlace), 1);
  b->OnObjectClicked(b->Position());
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
  EXPECT_EQ(b->Animator()->FiredTriggers().back(), "Screw In");
}

TEST_F(ScrewTest, MoveReleasesTheOldSpotBeforeTheGlideAndScrewsInWhenItEnds) {
  StageData s;
  s.holePositions = {Hole(0, 1, true), Hole(0, -1), Hole(2, 2, true)};
  // A vertical bar on the moving screw and one more: it hangs once the first screw leaves.
  s.planksData = {Plank(0, 0, 0, {{1, 0, 0}, {-1, 0, 0}}, PlankType::Normal_size_3, 90)};
  // The second plank stands at (1, 2), so its offsets (-1, -1) and (1, 0) land on (0, 1) and (2,
  // 2): the moving screw and the other screw both hold it.
  s.planksData.push_back(Plank(1, 1, 2, {{-1, -1, 0}, {1, 0, 0}}, PlankType::Custom_shape_Square_big));
  Play(s);
  ScrewBehavior* screw = ScrewAt(0);
  PlankHoleBehavior* oldHole = PlankAt(0)->Holes()[0];
  ASSERT_TRUE(oldHole->IsActive());
  bool releasedBeforeGlide = false;
  // Sampled inside the event and asserted before any frame is stepped, so both old holes must be
  // free by the time ChangeHoles returns.
  screw->Unscrewed().Add([&] { releasedBeforeGlide = !oldHole->IsActive() && !HoleAt(0)->IsActive(); });
  screw->Select();
  const Kiln::Vector3 before = screw->Visuals()->Position();
  screw->ChangeHoles({HoleAt(1)});
  EXPECT_TRUE(releasedBeforeGlide);
  EXPECT_TRUE(HoleAt(1)->IsActive());
  // The screw itself is at the new hole at once; only its visuals travel.
  EXPECT_TRUE(ApproximatelyEqual(screw->Position(), {0, -1, 0}));
  // The picture has not jumped; taps are ignored while it glides.
  EXPECT_TRUE(ApproximatelyEqual(screw->Visuals()->Position(), before));
  screw->OnObjectClicked(screw->Position());
  // A tap on a selected screw normally puts it back, so a selection that survives shows the tap
  // was dropped.
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), screw);
  // After 5 frames the picture must be strictly under way: more than 0.1 below its start and more
  // than 0.05 above the end at y = -1. By frame 13 it has arrived.
  StepFrames(5);
  EXPECT_LT(screw->Visuals()->Position().y, before.y - 0.1f);
  EXPECT_GT(screw->Visuals()->Position().y, -1.0f + 0.05f);
  StepFrames(8);
  EXPECT_TRUE(ApproximatelyEqual(screw->Visuals()->Position(), {0, -1, 0}));
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
  EXPECT_EQ(screw->Animator()->FiredTriggers().back(), "Screw In");
}

// A quick player picks the next screw while the last one still glides: that pick holds when the glide ends.
TEST_F(ScrewTest, AScrewPickedDuringAnotherOnesGlideStaysSelected) {
  StageData s;
  s.holePositions = {Hole(0, 1, true), Hole(0, -1), Hole(2, 2, true)};
  Play(s);
  ScrewBehavior* a = ScrewAt(0);
  ScrewBehavior* b = ScrewAt(1);
  a->Select();
  a->ChangeHoles({HoleAt(1)});
  StepFrames(3);
  ASSERT_TRUE(a->IsMoving());
  b->OnObjectClicked(b->Position());
  ASSERT_EQ(ScrewBehavior::SelectedScrew(), b);
  EXPECT_EQ(a->Animator()->FiredTriggers().back(), "Screw In") << "picking b screws a in";
  const size_t aTriggers = a->Animator()->FiredTriggers().size();
  const int places = BoardFeedback::SoundCount(BoardSound::ScrewPlace);
  StepFrames(15);
  ASSERT_FALSE(a->IsMoving());
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), b);
  EXPECT_EQ(a->Animator()->FiredTriggers().size(), aTriggers) << "a is not screwed in twice";
  EXPECT_EQ(BoardFeedback::SoundCount(BoardSound::ScrewPlace), places);
}

TEST_F(ScrewTest, PinsTheFirstPlankHoleWithinATenthAndTheBoardHoleNeedNotBeThere) {
  StageData s;
  // The board hole at 0.08 is within 0.1 of the screw as well, yet it stays free because the first
  // match is taken.
  s.holePositions = {Hole(0, 0, true), Hole(0.08f, 0)};
  // Two holes of one plank both within 0.1 of the screw, and a screw spot with no board hole at all.
  s.planksData = {Plank(0, 0, 0, {{0.05f, 0, 0}, {-0.02f, 0, 0}})};
  Play(s);
  ScrewBehavior* screw = ScrewAt(0);
  // The board hole is listed before the plank hole. The plank hole at -0.02 is nearer than the one
  // at 0.05 but loses, because list order decides and not distance.
  ASSERT_EQ(screw->ConnectedHoles().size(), 2u);
  EXPECT_EQ(screw->ConnectedHoles()[0], HoleAt(0));
  EXPECT_EQ(screw->ConnectedHoles()[1], PlankAt(0)->Holes()[0]);
  EXPECT_FALSE(PlankAt(0)->Holes()[1]->IsActive());
  EXPECT_FALSE(HoleAt(1)->IsActive());

  // A screw standing where no board hole lies still pins the plank whose hole is there.
  StageData bare;
  bare.holePositions = {Hole(2, 3, true)};
  // Turned by 90 degrees, the offset (0.5, 0) lands at (0, 0.5), far from the only board hole at
  // (2, 3).
  bare.planksData = {Plank(0, 0, 0, {{0.5f, 0, 0}}, PlankType::Normal_size_3, 90)};
  Play(bare);
  ScrewBehavior* loose = ScrewAt(0);
  // Init searches for holes around the current position, so the reused screw has to be moved
  // before Init is called.
  loose->Discard();
  loose->GetGameObject().SetActive(true);
  loose->GetTransform().SetPosition({0, 0.5f, 0});
  loose->Init(LevelController::GetStageLoader()->BaseHoles(), LevelController::GetStageLoader()->Planks());
  ASSERT_EQ(loose->ConnectedHoles().size(), 1u);
  EXPECT_EQ(loose->ConnectedHoles()[0], PlankAt(0)->Holes()[0]);
  EXPECT_TRUE(PlankAt(0)->Holes()[0]->JointBehavior()->IsSimulated());
}

// However many screws go through one plank, each pins it: moved away one by one, they leave the plank
// hanging on the last, not falling from a screw that still counts as holding it (it would never be caught).
TEST_F(ScrewTest, APlankHeldByMoreScrewsThanItsTemplateHasHingesHangsOnTheLast) {
  constexpr int Screws = PlankHingeSlots + 1;
  StageData s;
  std::vector<Kiln::Vector3> holes;
  for (int k = 0; k < Screws; ++k) {
    const float x = -1.2f + 0.3f * static_cast<float>(k);
    s.holePositions.push_back(Hole(x, 0, true));
    holes.push_back({x, 0, 0});
  }
  for (int k = 0; k < Screws; ++k) s.holePositions.push_back(Hole(-3.0f + 0.7f * static_cast<float>(k), -4.0f));
  s.planksData = {Plank(0, 0, 0, holes)};
  Play(s);
  for (int k = 0; k < Screws - 1; ++k) {
    ScrewAt(k)->ChangeHoles({HoleAt(Screws + k)});
    StepFrames(1);
  }
  StepFrames(60);
  PlankHoleBehavior* last = PlankAt(0)->Holes().back();
  ASSERT_TRUE(last->IsActive());
  EXPECT_TRUE(ApproximatelyEqual(last->Position(), {1.2f, 0, last->Position().z}, 0.02f));
  EXPECT_LT(PlankAt(0)->Position().y, -0.5f) << "it swings down from its last screw";
}

TEST_F(ScrewTest, AStageBuildFindsHolesAcrossGridEdgesAndOnPlanksAnEarlierScrewTurned) {
  // Screws are placed in record order. A pins the bar's end hole at (0, 0); B stands 0.095 above the hole
  // 0.3 along, so the bar, hanging on A, turns about A by 17 degrees to meet B, and its far hole swings from
  // (3, 0) to where C stands, almost a unit away. D stands on the lines x = 0 and y = 3, beside a board hole
  // listed before its own and two planks.
  const float turn = std::atan2(0.095f, 0.3f);
  const Kiln::Vector3 swung{3.0f * std::cos(turn), 3.0f * std::sin(turn), 0};
  StageData s;
  s.holePositions = {Hole(0.05f, 2.97f), Hole(0, 0, true), Hole(0.3f, 0.095f, true), Hole(swung.x, swung.y, true),
                     Hole(-0.02f, 3.03f, true)};
  s.planksData = {Plank(2, 1.5f, 3.0f, {{-1.52f, 0.03f, 0}}),
                  Plank(0, 1.5f, 0, {{-1.5f, 0, 0}, {-1.2f, 0, 0}, {1.5f, 0, 0}}),
                  Plank(1, -1.5f, 3.0f, {{1.47f, -0.04f, 0}})};
  Play(s);
  PlankBehavior* bar = PlankAt(0);
  ASSERT_EQ(LevelController::GetStageLoader()->Screws().size(), 4u);
  EXPECT_EQ(ScrewAt(0)->ConnectedHoles(), (std::vector<HoleBehavior*>{HoleAt(1), bar->Holes()[0]}));
  EXPECT_EQ(ScrewAt(1)->ConnectedHoles(), (std::vector<HoleBehavior*>{HoleAt(2), bar->Holes()[1]}));
  EXPECT_EQ(ScrewAt(2)->ConnectedHoles(), (std::vector<HoleBehavior*>{HoleAt(3), bar->Holes()[2]}));
  EXPECT_EQ(ScrewAt(3)->ConnectedHoles(),
            (std::vector<HoleBehavior*>{HoleAt(0), PlankAt(1)->Holes()[0], PlankAt(2)->Holes()[0]}));
  EXPECT_FALSE(HoleAt(4)->IsActive());
}

TEST_F(ScrewTest, BoardHoleListenersHearArrivalsDeparturesAndTheUnloadButNotAReinit) {
  StageData s;
  s.holePositions = {Hole(0, 2, true), Hole(0, -2)};
  Play(s);
  std::vector<bool> heard;
  HoleAt(1)->StateChanged().Add([&](bool v) { heard.push_back(v); });
  ScrewAt(0)->ChangeHoles({HoleAt(1)});
  StepFrames(15);
  ScrewAt(0)->ChangeHoles({HoleAt(0)});
  StepFrames(15);
  LevelController::GetStageLoader()->UnloadStage(false);
  // True is the arrival and the first false the departure. The second false comes from the unload,
  // which reports even to a hole that is already empty.
  EXPECT_EQ(heard, (std::vector<bool>{true, false, false}));
  Play(s);
  heard.clear();
  // Both holes change state here, so an old listener would be heard whichever of them still
  // carried it.
  HoleAt(0)->SetActive(false);
  HoleAt(1)->SetActive(true);
  EXPECT_TRUE(heard.empty());
}

TEST_F(ScrewTest, HighlightColoursAndScalesTheShadowAndBreathesWhenAsked) {
  auto settings = std::make_shared<GameData>();
  settings->highlightBreathingEffect = true;
  GameController::SetData(settings);
  StageData s;
  s.holePositions = {Hole(0, 0, true)};
  Play(s);
  ScrewBehavior* screw = ScrewAt(0);
  screw->Highlight();
  EXPECT_EQ(screw->Shadow()->GetTransform().LocalScale(), (Kiln::Vector3{1.4f, 1.4f, 1.4f}));
  // The pulse runs on game time: full colour at phase 0, half alpha at phase 1 (every 2 / 1.2 s).
  float minAlpha = 1, maxAlpha = 0;
  // 110 frames of 1/60 s are about 1.83 s, longer than the full cycle of 1.67 s, so both extremes
  // are met.
  for (int i = 0; i < 110; ++i) {
    StepFrames(1);
    minAlpha = std::min(minAlpha, screw->Shadow()->GetColor().a);
    maxAlpha = std::max(maxAlpha, screw->Shadow()->GetColor().a);
  }
  EXPECT_NEAR(minAlpha, 0.5f, 0.02f);
  EXPECT_NEAR(maxAlpha, 1.0f, 0.02f);
  screw->Unhighlight();
  EXPECT_EQ(screw->Shadow()->GetColor(), settings->screwShadowColor);
  EXPECT_EQ(screw->Shadow()->GetTransform().LocalScale(), Kiln::Vector3::One());
  EXPECT_EQ(screw->HighlightBreathingState(), 0.0f);
}

TEST_F(ScrewTest, PowerUpRemovalReleasesThePlankOnlyWhenTheAnimationHasPlayed) {
  StageData s;
  s.holePositions = {Hole(0, 1, true)};
  s.planksData = {Plank(0, 0, 0, {{1, 0, 0}}, PlankType::Normal_size_3, 90)};
  Play(s);
  ScrewBehavior* screw = ScrewAt(0);
  screw->UnscrewAndDiscard();
  EXPECT_EQ(screw->Animator()->FiredTriggers().back(), "Unscrew PU");
  // Two frames in, the animation is still playing and the plank must stay pinned; 40 frames later
  // both holes are free and the screw is switched off.
  StepFrames(2);
  EXPECT_TRUE(PlankAt(0)->Holes()[0]->IsActive());
  StepFrames(40);
  EXPECT_FALSE(PlankAt(0)->Holes()[0]->IsActive());
  EXPECT_FALSE(HoleAt(0)->IsActive());
  EXPECT_FALSE(screw->GetGameObject().ActiveSelf());
}

// The removal plays out whatever the player does meanwhile: a tap on the screw does not lift it back into
// play, and the power-up cannot be spent on it a second time.
TEST_F(ScrewTest, AScrewOnItsWayOutIgnoresTapsAndASecondRemoval) {
  StageData s;
  s.holePositions = {Hole(0, 1, true), Hole(2, 2, true), Hole(0, -1)};
  s.planksData = {Plank(0, 0, 0, {{1, 0, 0}}, PlankType::Normal_size_3, 90)};
  Play(s);
  ScrewBehavior* screw = ScrewAt(0);
  Brindle::PURemoveScrewBehavior removal;
  ASSERT_TRUE(removal.ApplyToElement(screw, screw->Position()));
  StepFrames(2);
  EXPECT_FALSE(removal.ApplyToElement(screw, screw->Position())) << "already on its way out";
  screw->OnObjectClicked(screw->Position());
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
  StepFrames(60);
  EXPECT_FALSE(screw->GetGameObject().ActiveSelf()) << "the removal ended";
  EXPECT_FALSE(PlankAt(0)->Holes()[0]->IsActive());

  // Back in the pool, the same object is an ordinary screw in the next stage.
  Play(s);
  ScrewAt(0)->OnObjectClicked(ScrewAt(0)->Position());
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), ScrewAt(0));

  // Removed while it still glides to a new hole (arming the power-up deselected it): the glide's end does
  // not screw it back in over the removal.
  ScrewBehavior* moving = ScrewAt(0);
  moving->ChangeHoles({HoleAt(2)});
  StepFrames(2);
  moving->Deselect();
  ASSERT_TRUE(moving->IsMoving());
  ASSERT_TRUE(removal.ApplyToElement(moving, moving->Position()));
  StepFrames(60);
  EXPECT_FALSE(moving->GetGameObject().ActiveSelf()) << "the removal ended";
}

}  // namespace
}  // namespace Velmora
