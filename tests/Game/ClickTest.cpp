#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BoardFixture.h"
#include "Engine/App.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Transform.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardFeedback.h"
#include "Game/BoardLayers.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/RaycastController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Game/BaseBehavior.h"

namespace Velmora {
namespace {

class ClickTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // The same mapping the tap resolution uses without a renderer: the default camera on a 540 x 960 screen.
    camera.SetViewport(540, 960);
    Kiln::Input::SetWorldToScreen(&camera);
    // Planks stay where they are put, so each case shows the rule alone.
    Kiln::Physics2D::SetGravity({0, 0});
  }
  // A real tap through the input, the gates and the frame loop.
  void Tap(float x, float y) {
    std::vector<Kiln::ScriptedInputSource::Command> commands;
    std::string error;
    ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse("tapworld " + std::to_string(x) + " " + std::to_string(y) + "\n",
                                                    commands, error))
        << error;
    GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
    StepFrames(2);
  }
  // A screw at (-2, 3) and a free board hole at (0, 0), with the given planks over the hole.
  void PlayWithHole(std::vector<PlankLevelData> planks) {
    StageData s;
    s.holePositions = {Hole(-2, 3, true), Hole(0, 0)};
    s.planksData = std::move(planks);
    Play(s);
  }
  Kiln::OrthoCamera camera;
};

TEST_F(ClickTest, TheMoveRuleCountsHolesAndPlanksOverTheInnerCircle) {
  struct Case {
    const char* name;
    std::vector<PlankLevelData> planks;
    bool moves;
  };
  const Case cases[] = {
      {"free hole", {}, true},
      {"plank with an aligned hole", {Plank(0, 1, 0, {{-1, 0, 0}})}, true},
      {"plank hole 0.2 off", {Plank(0, 1.2f, 0, {{-1, 0, 0}})}, false},
      {"covering plank without a hole", {Plank(0, 1, 0, {})}, false},
      {"two stacked planks, one hole", {Plank(0, 1, 0, {}), Plank(1, 1, 0, {{-1, 0, 0}})}, false},
      {"plank only in the outer tenth", {Plank(0, 1.0f + 1.5f - 0.02f + 0.25f * 0.95f, 0, {})}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayWithHole(c.planks);
    ScrewBehavior* screw = ScrewAt(0);
    Tap(-2, 3);
    ASSERT_EQ(ScrewBehavior::SelectedScrew(), screw);
    const int refusals = BoardFeedback::SoundCount(BoardSound::MoveRefused);
    const Kiln::Vector3 rest = screw->Visuals()->LocalPosition();
    Tap(0, 0);
    const bool moved = ApproximatelyEqual(screw->Position(), {0, 0, 0}, 1e-4f);
    EXPECT_EQ(moved, c.moves);
    // A refused spot answers with a soft sound and a short shake of the screw.
    EXPECT_EQ(BoardFeedback::SoundCount(BoardSound::MoveRefused) - refusals, moved ? 0 : 1);
    EXPECT_EQ(screw->IsShaking(), !moved);
    if (!moved) {
      EXPECT_FALSE(ApproximatelyEqual(screw->Visuals()->LocalPosition(), rest, 1e-3f)) << "the screw is moving aside";
      StepFrames(20);
      EXPECT_FALSE(screw->IsShaking());
      EXPECT_TRUE(ApproximatelyEqual(screw->Visuals()->LocalPosition(), rest, 1e-6f)) << "and back at rest";
    }
    if (moved) {
      EXPECT_TRUE(HoleAt(1)->IsActive());
      EXPECT_FALSE(HoleAt(0)->IsActive());
      for (PlankBehavior* plank : LevelController::GetStageLoader()->Planks()) {
        for (PlankHoleBehavior* hole : plank->Holes()) EXPECT_TRUE(hole->IsActive());
      }
    } else {
      EXPECT_EQ(ScrewBehavior::SelectedScrew(), screw);  // a refused spot keeps the selection
    }
    StepFrames(20);
    ScrewBehavior::UnloadStatic();
  }
}

// The no-more-moves check and the move rule judge a free hole alike: a plank hole counts as aligned only
// within 0.1 of the hole's centre, measured as a distance in x and y (0.08 off in both is 0.113 away).
TEST_F(ClickTest, TheNoMoreMovesCheckAgreesWithTheMoveRule) {
  struct Case {
    const char* name;
    std::vector<PlankLevelData> planks;
    bool usable;
  };
  const Case cases[] = {
      {"free hole", {}, true},
      {"plank with an aligned hole", {Plank(0, 1, 0, {{-1, 0, 0}})}, true},
      {"plank hole 0.08 off in x and in y", {Plank(0, 1.08f, 0.08f, {{-1, 0, 0}})}, false},
      {"plank hole 0.09 off in x alone", {Plank(0, 1.09f, 0, {{-1, 0, 0}})}, true},
      {"covering plank without a hole", {Plank(0, 1, 0, {})}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayWithHole(c.planks);
    const std::vector<IClickableObject*> around =
        RaycastController::HasOverlapCircle2D({0, 0}, HoleAt(1)->PhysicsRadius(), BoardLayers::ClickQueryMask);
    std::vector<HoleBehavior*> newHoles;
    EXPECT_EQ(LevelController::SpotTakesScrew(around, newHoles), c.usable) << "the move rule";
    EXPECT_EQ(LevelController::HasUsableHole(), c.usable) << "the no-more-moves check";
  }
}

TEST_F(ClickTest, ScrewsAreHitFirstAndAPlainTapOnAHoleDoesNothing) {
  StageData s;
  s.holePositions = {Hole(0, 0, true), Hole(2, 0)};
  // A plank on top of the screw's spot with its own hole there: the tap still reaches the screw.
  s.planksData = {Plank(0, 1, 0, {{-1, 0, 0}})};
  Play(s);
  Tap(2, 0);
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
  Tap(0.1f, 0.1f);
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), ScrewAt(0));
  // With a screw selected, a tap on a plank (not over a hole) changes nothing.
  Tap(1.5f, 0);
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), ScrewAt(0));
  EXPECT_TRUE(ApproximatelyEqual(ScrewAt(0)->Position(), {0, 0, 0}));
}

TEST_F(ClickTest, GatesKeepTapsFromTheBoard) {
  StageData s;
  s.holePositions = {Hole(0, 0, true)};
  Play(s);
  struct Case {
    const char* name;
    void (*close)();
    void (*open)();
  };
  static int popup = 0;
  const Case cases[] = {
      {"popup open", [] { Brindle::UIController::OnPopupWindowOpened(&popup); },
       [] { Brindle::UIController::OnPopupWindowClosed(&popup); }},
      {"raycast disabled", [] { LevelController::SetRaycastEnabled(false); }, [] { LevelController::SetRaycastEnabled(true); }},
      {"tap processing off", [] { RaycastController::Disable(); }, [] { RaycastController::Enable(); }},
      {"no level loaded", [] { LevelController::SetLevelLoaded(false); }, [] { LevelController::SetLevelLoaded(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.close();
    Tap(0, 0);
    EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
    c.open();
    Tap(0, 0);
    EXPECT_EQ(ScrewBehavior::SelectedScrew(), ScrewAt(0));
    Tap(0, 0);
    EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
  }
}

TEST_F(ClickTest, DepthOrderAndTheObstructionQueryByLayers) {
  StageData s;
  s.holePositions = {Hole(0, 0)};
  s.planksData = {Plank(0, 1, 0, {{-1, 0, 0}}), Plank(2, 1, 0, {})};
  Play(s);
  const std::vector<IClickableObject*> all =
      RaycastController::HasOverlapCircle2D({0, 0}, HoleAt(0)->PhysicsRadius(), BoardLayers::ClickQueryMask);
  // Front first: the layer-2 plank, then the layer-0 plank's hole and the plank (0.005 apart: equal, the hole
  // first), the board hole, the board.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], PlankAt(1));
  EXPECT_EQ(all[1], PlankAt(0)->Holes()[0]);
  EXPECT_EQ(all[2], PlankAt(0));
  EXPECT_EQ(all[3], HoleAt(0));
  EXPECT_EQ(all[4], static_cast<IClickableObject*>(LevelController::GetStageLoader()->BaseBoard()));
  const std::vector<IClickableObject*> planksOnly =
      RaycastController::HasOverlapCircle2D({0, 0}, HoleAt(0)->PhysicsRadius(), BoardLayers::PlanksAndPlankHolesMask);
  EXPECT_EQ(planksOnly.size(), 3u);
  EXPECT_EQ(BoardLayers::PlanksAndPlankHolesMask, 2560);
}

}  // namespace
}  // namespace Velmora
