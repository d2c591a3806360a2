/*
 * Builds a small board from the shipped settings and checks how it looks: the drawn size of a
 * screw head, and the intro and cleared animations at their start, middle and end. The fixture
 * loads the settings, creates the rig from them and loads one stage. The tests then reach planks,
 * screws and the base board through the rig's loader and move time on with Step, counted in
 * frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/BoardRig.h"
#include "Game/BoardTransition.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

class BoardLookTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    std::string error;
    ASSERT_TRUE(BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) << error;
    ASSERT_TRUE(BoardRig::TryCreate(settings, rig, error)) << error;
    // Two planks on one screw each, side by side.
    StageData stage;
    stage.holePositions = {HoleData{{-1.5f, 0, 0}, true}, HoleData{{1.5f, 0, 0}, true}};
    for (float x : {-1.5f, 1.5f}) {
      PlankLevelData p;
      p.plankType = PlankType::Normal_size_1;
      // The plank at -1.5 gets layer 0 and the one at 1.5 gets layer 1.
      p.plankLayer = x < 0 ? 0 : 1;
      p.position = {x, 0, 0};
      // Screw positions are relative to the plank: {0, 0, 0} on the plank at x = -1.5 lands on the
      // board hole at -1.5.
      p.screwsPositions = {{0, 0, 0}};
      stage.planksData.push_back(p);
    }
    ASSERT_TRUE(rig->LoadStage(stage));
  }
  void TearDown() override {
    // The rig goes first, while the app it was created under is still up.
    rig.reset();
    TestApp::TearDown();
  }
  std::shared_ptr<GameData> settings;
  std::unique_ptr<BoardRig> rig;
};

TEST_F(BoardLookTest, TheScrewHeadIsDrawnAsFarAsItsColliderReaches) {
  for (ScrewBehavior* screw : rig->Loader().Screws()) {
    Kiln::Transform* head = screw->GetTransform().Find("Visuals/Head");
    ASSERT_NE(head, nullptr);
    const auto* disc = head->GetGameObject().GetComponent<Kiln::ShapeRenderer>();
    ASSERT_NE(disc, nullptr);
    EXPECT_FLOAT_EQ(disc->Shape().radius, screw->Collider()->Radius());
    // A tap still counts a little past the rim, as a finger needs.
    EXPECT_TRUE(screw->HitsHead(screw->Position() + Kiln::Vector3{disc->Shape().radius * 1.1f, 0, 0}));
  }
}

TEST_F(BoardLookTest, ANewStageComesInAndAClearedBoardGlowsBeforeTheNext) {
  const StageLoader& loader = rig->Loader();
  PlankBehavior* last = loader.Planks().back();
  // Read before PlayIntro, which sets the alpha to 0 and so hides the resting value.
  const Kiln::Color color = last->Sprite()->GetColor();
  BoardTransition::PlayIntro(loader);
  EXPECT_FLOAT_EQ(last->Sprite()->GetColor().a, 0.0f) << "planks start hidden";
  EXPECT_FLOAT_EQ(loader.Screws()[0]->Visuals()->LocalScale().x, 0.0f) << "screws start out of their holes";
  // Half the intro in frames, at 60 per second. The cast drops a fraction: 0.55 s would give 16
  // frames, not 16.5.
  rig->Step(static_cast<int>(BoardTransition::IntroSeconds * 60.0f * 0.5f));
  EXPECT_FLOAT_EQ(loader.Planks().front()->Sprite()->GetColor().a, color.a) << "the first plank is in";
  EXPECT_LT(last->Sprite()->GetColor().a, color.a) << "the last one still coming";
  // The six extra frames make up for what both casts cut off and carry the last plank past the
  // end.
  rig->Step(static_cast<int>(BoardTransition::IntroSeconds * 60.0f * 0.5f) + 6);
  EXPECT_EQ(last->Sprite()->GetColor(), color);
  for (ScrewBehavior* screw : loader.Screws()) EXPECT_NEAR(screw->Visuals()->LocalScale().x, 1.0f, 1e-5f);

  BaseBehavior* board = loader.BaseBoard();
  auto* boardRenderer = board->GetGameObject().GetComponent<Kiln::ShapeRenderer>();
  const Kiln::Color rest = boardRenderer->GetColor();
  int nexts = 0;
  // Counting the calls catches a callback that comes too early as well as one that comes twice.
  BoardTransition::PlayCleared(board, [&] { ++nexts; });
  rig->Step(static_cast<int>(BoardTransition::ClearedSeconds * 60.0f * 0.5f));
  EXPECT_GT(boardRenderer->GetColor().r, rest.r) << "the board glows";
  EXPECT_EQ(nexts, 0) << "the next stage waits for the glow";
  rig->Step(static_cast<int>(BoardTransition::ClearedSeconds * 60.0f * 0.5f) + 4);
  EXPECT_EQ(nexts, 1);
  EXPECT_EQ(boardRenderer->GetColor(), rest);
}

}  // namespace
}  // namespace Velmora
