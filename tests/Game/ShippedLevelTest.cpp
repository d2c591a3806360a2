/*
 * Plays the levels from the assets folder on a complete board rig. The fixture loads the settings
 * and the level database, then builds the rig from the settings. One test taps through the first
 * level step by step, and a parameterised suite hands the catalogue to the Autoplayer in slices,
 * replaying the first level of a slice at its end to show that results do not depend on what was
 * played before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/Autoplayer.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardRig.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardLayers.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/RaycastController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

class ShippedLevelTest : public Kiln::Testing::TestApp {
 protected:
  // Each ASSERT leaves SetUp at the first failure, and GoogleTest then skips the test body, so no
  // test runs without a rig.
  void SetUp() override {
    TestApp::SetUp();
    const std::string assets = Kiln::Application::AssetsPath();
    std::string error;
    ASSERT_TRUE(BoardAssets::TryLoadShippedSettings(assets, settings, error)) << error;
    ASSERT_TRUE(BoardAssets::TryLoadLevelsFile(assets + "/game/levels.json", *levels, error)) << error;
    ASSERT_TRUE(BoardRig::TryCreate(settings, rig, error)) << error;
  }
  void TearDown() override {
    // The rig goes first, while the app that the base class set up is still there.
    rig.reset();
    TestApp::TearDown();
  }

  std::shared_ptr<GameData> settings;
  std::shared_ptr<LevelDatabase> levels = std::make_shared<LevelDatabase>();
  std::unique_ptr<BoardRig> rig;
};

TEST_F(ShippedLevelTest, TheFirstLevelIsClearedByMovingItsScrewToTheUpperHole) {
  ASSERT_TRUE(rig->LoadStage(levels->GetLevel(0)->stages[0]));
  StageLoader* loader = &rig->Loader();
  const Kiln::Vector3 upper = loader->BaseHoles()[0]->Position();
  const Kiln::Vector3 lower = loader->BaseHoles()[1]->Position();
  // The tutorial's shape: one screw, in the second hole, below the first.
  ASSERT_EQ(loader->Screws().size(), 1u);
  ASSERT_TRUE(loader->BaseHoles()[1]->IsActive());
  ASSERT_GT(upper.y, lower.y);
  // Screw colliders are off during the short pause after a load, so a tap made at once would not
  // find the screw.
  StepFrames(20);
  rig->Tap(lower);
  ASSERT_EQ(ScrewBehavior::SelectedScrew(), loader->Screws()[0]);
  rig->Tap(upper);
  EXPECT_TRUE(loader->BaseHoles()[0]->IsActive());
  EXPECT_FALSE(loader->BaseHoles()[1]->IsActive());
  // The limit of 300 frames turns a plank that never falls into a failed expectation instead of an
  // endless loop.
  for (int i = 0; i < 300 && rig->ClearedStages() == 0; ++i) StepFrames(1);
  EXPECT_EQ(rig->ClearedStages(), 1);
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), loader->AmountOfPlanks());
}

// The whole catalogue, played with real taps in real physics and no power-ups, in slices so that ctest can
// run them side by side.
constexpr int LevelsPerSlice = 8;
constexpr int Slices = 16;

class ShippedLevelSlice : public ShippedLevelTest, public ::testing::WithParamInterface<int> {};

// The slices reach 8 * 16 = 128 levels. Without this check, levels beyond that would silently go
// unplayed.
TEST_F(ShippedLevelTest, TheSlicesCoverTheCatalogue) { EXPECT_LE(levels->AmountOfLevels(), LevelsPerSlice * Slices); }

TEST_P(ShippedLevelSlice, EveryLevelIsCompletedByTheAutoplayer) {
  Autoplayer player(*rig);
  const int first = GetParam() * LevelsPerSlice;
  // With 100 levels, slice 12 would play indices 96 to 99, while slice 13 would start at 104 with
  // an end of 100 and play nothing.
  const int end = std::min(first + LevelsPerSlice, levels->AmountOfLevels());
  AutoplayResult firstRun;
  for (int level = first; level < end; ++level) {
    const AutoplayResult result = player.PlayLevel(*levels->GetLevel(level));
    // EXPECT lets the slice go on to its next level after a failure. Messages count levels from 1,
    // the code from 0.
    EXPECT_TRUE(result.completed) << "level " << level + 1 << ": " << result.reason;
    if (level == first) firstRun = result;
  }
  // A level plays the same after others as it did first thing in a fresh game: nothing the earlier levels
  // left behind (pooled objects, the physics world, the random source) changes how it goes.
  if (first < end) {
    // An empty slice has no first run to compare with, hence the condition around this replay.
    const AutoplayResult again = player.PlayLevel(*levels->GetLevel(first));
    EXPECT_EQ(again.moves, firstRun.moves) << "level " << first + 1;
    EXPECT_EQ(again.replans, firstRun.replans) << "level " << first + 1;
    EXPECT_EQ(again.restarts, firstRun.restarts) << "level " << first + 1;
    EXPECT_NEAR(again.simulatedSeconds, firstRun.simulatedSeconds, 1e-6) << "level " << first + 1;
  }
}

// Range excludes its upper bound, so the parameters are 0 to 15.
INSTANTIATE_TEST_SUITE_P(Catalogue, ShippedLevelSlice, ::testing::Range(0, Slices));

}  // namespace
}  // namespace Velmora
