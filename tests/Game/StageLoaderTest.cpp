/*
 * Checks what StageLoader makes of a StageData: the order and depth of planks, which colliders may
 * touch, where holes end up, the pause before physics starts, the reuse of objects and the unload.
 * The tests reach the loader through LevelController once Play has run. Play(s, false) leaves the
 * stage inside the physics pause, which suits checks of the freshly built state. Planks are
 * indexed by their sorted place, not by their place in the stage data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BoardFixture.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"
#include "Game/BaseBehavior.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardLayers.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/SkinsManager.h"
#include "Game/StageLoader.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/CircleCollider2D.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Render/SpriteMask.h"

namespace Velmora {
namespace {

class StageLoaderTest : public BoardFixture {};

// Counts the calls so that a test can tell one notification from none or several.
class CountingPanel final : public IStageStartedListener {
 public:
  int started = 0;
  void OnStageStarted() override { ++started; }
};

TEST_F(StageLoaderTest, PlanksAreSortedByLayerWithOrdersDepthsColoursAndTheLayerCollisionRule) {
  StageData s;
  s.planksData = {Plank(2, 0, 2, {}), Plank(0, 0, 0, {}), Plank(1, 0, -2, {}), Plank(0, 0, 1, {}),
                  Plank(4, 0, 3, {})};
  CountingPanel panel;
  StageLoader::SetStageStartedListener(&panel);
  Play(s, false);
  const auto& planks = LevelController::GetStageLoader()->Planks();
  ASSERT_EQ(planks.size(), 5u);
  // The input layers 2, 0, 1, 0, 4 come out sorted. Sorting orders follow the index (0, 2, 4, 6,
  // 8), so two planks of one layer still differ, while depth follows the layer: layer 4 lies at z
  // = -0.05.
  const int layers[] = {0, 0, 1, 2, 4};
  for (size_t i = 0; i < planks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(planks[i]->Layer(), layers[i]);
    EXPECT_EQ(planks[i]->SortingOrder(), static_cast<int>(2 * i));
    EXPECT_NEAR(planks[i]->Position().z, -0.01f * static_cast<float>(layers[i] + 1), 1e-6f);
  }
  // Three colours: layer 4 takes the second.
  EXPECT_EQ(planks[4]->Color(), (Kiln::Color{0, 1, 0, 1}));
  // Same layer collides, different layers pass through each other.
  EXPECT_TRUE(Kiln::Physics2D::CanCollide(*planks[0]->Colliders()[0], *planks[1]->Colliders()[0]));
  EXPECT_FALSE(Kiln::Physics2D::CanCollide(*planks[0]->Colliders()[0], *planks[2]->Colliders()[0]));
  EXPECT_FALSE(Kiln::Physics2D::CanCollide(*planks[2]->Colliders()[0], *planks[3]->Colliders()[0]));
  EXPECT_EQ(panel.started, 1);
  EXPECT_TRUE(LevelController::GetStageLoader()->StageLoaded());
  EXPECT_EQ(LevelController::GetStageLoader()->BaseBoard()->Position(), (Kiln::Vector3{0, 0, 1}));
}

// Board holes, plank holes and the board are triggers only taps and checks look at: they pair with nothing
// in the physics world (so Box2D makes no contacts for them), the catch zone pairs with planks alone, and
// planks still bump into screws that do not pin them. Overlap queries see every one of them.
TEST_F(StageLoaderTest, OnlyPlanksPairWithPlanksScrewsAndTheCatchZoneWhileQueriesSeeEverything) {
  StageData s;
  // The screws at (-1, 0) and (1, 0) pin the first plank. The one at (0, 2) touches no plank hole
  // and serves as the free screw below.
  s.holePositions = {Hole(-1, 0, true), Hole(1, 0, true), Hole(0, 2, true)};
  s.planksData = {Plank(0, 0, 0, {{-1, 0, 0}, {1, 0, 0}}), Plank(1, 0, 0, {{1, 0, 0}})};
  Play(s);
  PlankBehavior* plank = PlankAt(0);
  Kiln::Collider2D& plankBody = *plank->Colliders()[0];
  Kiln::Collider2D& otherPlank = *PlankAt(1)->Colliders()[0];
  Kiln::Collider2D& boardHole = *HoleAt(0)->Collider();
  Kiln::Collider2D& plankHole = *plank->Holes()[0]->Collider();
  Kiln::Collider2D& board = *LevelController::GetStageLoader()->BaseBoard()->BoxCollider();
  Kiln::Collider2D& pinning = *ScrewAt(0)->Collider();
  Kiln::Collider2D& freeScrew = *ScrewAt(2)->Collider();
  Kiln::Collider2D* catcher = nullptr;
  // The catch zone is found by a query far below the board on all layers, then picked out by its
  // layer.
  for (Kiln::Collider2D* c : Kiln::Physics2D::OverlapPoint({0, -12}, Kiln::Physics2D::AllLayers)) {
    if (c->Layer() == BoardLayers::Catcher) catcher = c;
  }
  ASSERT_NE(catcher, nullptr);
  struct Pair {
    const char* name;
    Kiln::Collider2D& a;
    Kiln::Collider2D& b;
    bool collide;
  };
  // The last two rows set the same plank against a screw that pins it and one that does not; only
  // the second pair collides.
  const Pair pairs[] = {
      {"board hole, plank", boardHole, plankBody, false},   {"board hole, screw", boardHole, pinning, false},
      {"plank hole, plank", plankHole, otherPlank, false},   {"plank hole, board hole", plankHole, boardHole, false},
      {"board, plank", board, plankBody, false},             {"catch zone, plank", *catcher, plankBody, true},
      {"catch zone, plank hole", *catcher, plankHole, false}, {"catch zone, screw", *catcher, freeScrew, false},
      {"plank, its own screw", plankBody, pinning, false},   {"plank, another screw", plankBody, freeScrew, true},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Kiln::Physics2D::CanCollide(p.a, p.b), p.collide);
  }
  // Board hole, plank hole, plank and board all lie under (-1, 0), so one query has to return all
  // four, including those that pair with nothing in the physics world.
  const auto at = Kiln::Physics2D::OverlapPoint({-1, 0}, BoardLayers::ClickQueryMask);
  for (Kiln::Collider2D* expected : {&boardHole, &plankHole, &plankBody, &board}) {
    EXPECT_NE(std::find(at.begin(), at.end(), expected), at.end()) << expected->GetGameObject().Name();
  }
}

TEST_F(StageLoaderTest, APlankRestsOnAPlankOfItsLayerAndFallsThroughOthers) {
  struct Case {
    const char* name;
    int upperLayer;
    bool rests;
  };
  // The two cases differ only in the layer of the upper plank, so the outcome can come only from
  // the layer rule.
  const Case cases[] = {{"same layer", 0, true}, {"layer above", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StageData s;
    // A bar held at both ends, and a square dropped on its middle, clear of the screws.
    s.holePositions = {Hole(-1.3f, 0, true), Hole(1.3f, 0, true)};
    s.planksData = {Plank(0, 0, 0, {{-1.3f, 0, 0}, {1.3f, 0, 0}}),
                    Plank(c.upperLayer, 0, 1.6f, {}, PlankType::Custom_shape_Square_big)};
    Play(s);
    PlankBehavior* loose = PlankAt(1);
    StepFrames(60);
    // The square starts at y = 1.6. Resting on the bar it stays above 1.0; falling through, it
    // must be at or below that after 60 frames. Comparing with c.rests covers both cases in one
    // line.
    EXPECT_EQ(loose->Position().y > 1.0f, c.rests) << loose->Position().y;
  }
}

TEST_F(StageLoaderTest, HoleOffsetsAreWorldUnitsWhateverTheScale) {
  StageData s;
  s.planksData = {Plank(0, 1, 1, {{0.5f, 0, 0}}, PlankType::Normal_size_3, 0, {2, 1, 1}),
                  Plank(1, -1, -1, {{0.5f, 0, 0}}, PlankType::Normal_size_3, 90, {2, 1, 1})};
  Play(s, false);
  PlankHoleBehavior* hole = PlankAt(0)->Holes().at(0);
  // The plank is stretched by 2 in x, so the offset is stored as 0.5 / 2 = 0.25 and the world
  // position becomes 1 + 0.25 * 2 = 1.5. In z the hole lies 0.005 beyond its plank: -0.01 - 0.005
  // = -0.015.
  EXPECT_NEAR(hole->GetTransform().LocalPosition().x, 0.25f, 1e-6f);
  EXPECT_TRUE(ApproximatelyEqual(hole->Position(), {1.5f, 1, -0.015f}));
  // Turned by 90 degrees, the offset turns with the plank and keeps its length.
  EXPECT_TRUE(ApproximatelyEqual(PlankAt(1)->Holes().at(0)->Position(), {-1, -0.5f, -0.025f}));
  // The plank has order 0 and the next one has 2, so the outline at 1 fits between them. The
  // mask's range ends at the plank's own order.
  EXPECT_EQ(hole->OutlineSprite()->SortingOrder(), 1);
  EXPECT_EQ(hole->Mask()->BackSortingOrder(), -1);
  EXPECT_EQ(hole->Mask()->FrontSortingOrder(), 0);
}

TEST_F(StageLoaderTest, PhysicsWaitsTwoTenthsOfASecondAndNeverRemembersThePauseLength) {
  // Frames are 1/60 s: 12 frames make the 0.2 s pause.
  Kiln::Physics2D::SetStepLength(1.0f / 60.0f);
  StageData s;
  s.holePositions = {Hole(0, 0, true)};
  s.planksData = {Plank(0, 2, 2, {})};  // no screw: it falls once physics runs
  Play(s, false);
  EXPECT_EQ(Kiln::Physics2D::StepLength(), StageLoader::PauseStepLength);
  // Screws cannot be hit by taps while the pause lasts.
  EXPECT_FALSE(ScrewAt(0)->Collider()->Enabled());
  StepFrames(6);
  // A second load inside the pause keeps the real length, not the pause's.
  Play(s, false);
  // 16 frames have passed since the first load but only 10 since the second. Still being paused
  // shows that the second load started the wait afresh; three more frames make 13 and pass the 12
  // needed.
  StepFrames(10);
  EXPECT_NEAR(PlankAt(0)->Position().y, 2.0f, 1e-6f);
  EXPECT_EQ(Kiln::Physics2D::StepLength(), StageLoader::PauseStepLength);
  EXPECT_FALSE(ScrewAt(0)->Collider()->Enabled());
  StepFrames(3);
  // At the second load the pause length was the one in force. Getting 1/60 back shows that the
  // loader kept the value from before the first load.
  EXPECT_EQ(Kiln::Physics2D::StepLength(), 1.0f / 60.0f);
  EXPECT_TRUE(ScrewAt(0)->Collider()->Enabled());
  StepFrames(18);
  EXPECT_LT(PlankAt(0)->Position().y, 1.8f);
}

TEST_F(StageLoaderTest, ReloadingWarmStagesCreatesNoObjects) {
  StageData big;
  big.holePositions = {Hole(-2, 2, true), Hole(2, 2, true), Hole(0, -2, true), Hole(0, 3)};
  big.planksData = {Plank(0, 0, 2, {{-2, 0, 0}, {2, 0, 0}}), Plank(1, 0, 0, {{0, -2, 0}}, PlankType::Custom_shape_Square_big),
                    Plank(2, 0, -2, {{0, 0, 0}})};
  StageData small;
  small.holePositions = {Hole(0, 0, true)};
  small.planksData = {Plank(0, 0, 0, {{0, 0, 0}})};
  Play(big);
  SkinsManager* skins = LevelController::GetSkinsManager();
  // Taken after the larger stage has been built once, so later loads should find every object they
  // need ready for reuse.
  const size_t warm = skins->CreatedObjectCount();
  for (int i = 0; i < 3; ++i) {
    Play(small);
    Play(big);
    // The big stage uses four board holes, so the first extra one is a fifth and has to be
    // created. The later rounds reuse it, which is why the total grows by one and not by three.
    LevelController::PlaceAdditionalBaseHole({1, 1, 0});
  }
  Play(big);
  EXPECT_EQ(skins->CreatedObjectCount(), warm + 1);  // the extra hole needed one more board hole once
  // The extra hole belongs to the play in which it was placed; a new load brings back only the
  // four of the stage.
  EXPECT_EQ(LevelController::GetStageLoader()->BaseHoles().size(), 4u);
}

TEST_F(StageLoaderTest, UnloadDiscardsEverythingAndEndsTheSelection) {
  StageData s;
  s.holePositions = {Hole(0, 1, true), Hole(0, -1)};
  s.planksData = {Plank(0, 0, 0, {{0, 1, 0}}, PlankType::Normal_size_3, 90)};
  Play(s);
  int falseCalls = 0;
  // This hole never held a screw, yet the unload must report false to it exactly once.
  HoleAt(1)->StateChanged().Add([&](bool v) { falseCalls += v ? 0 : 1; });
  ScrewAt(0)->Select();
  // Taken before the unload, since the plank list is empty afterwards. The object is switched off
  // and not destroyed, so it can still be asked.
  PlankBehavior* plank = PlankAt(0);
  LevelController::GetStageLoader()->UnloadStage(false);
  EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
  EXPECT_FALSE(plank->GetGameObject().ActiveSelf());
  EXPECT_TRUE(plank->Holes().empty());
  EXPECT_EQ(falseCalls, 1);
  EXPECT_FALSE(LevelController::GetStageLoader()->StageLoaded());
  EXPECT_TRUE(LevelController::GetStageLoader()->Planks().empty());
}

}  // namespace
}  // namespace Velmora
