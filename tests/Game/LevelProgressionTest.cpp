/*
 * Checks how a level number becomes a real level, what completing a level changes in the save, and
 * whether level and skin data are read or refused properly. Numbers inside the catalogue map to
 * themselves; those past its end are drawn, and the drawn level is kept in the save until it is
 * completed. The progression tests script the draws through their fixture, so the exact choice and
 * the number of draws can be checked. The save test at the end writes to a temporary folder and
 * reads the record back.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <random>

#include "Engine/Application.h"
#include "Game/BoardAssets.h"
#include "Game/GameRandom.h"
#include "Game/LevelController.h"
#include "Game/LevelSave.h"
#include "Game/PlankType.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"
#include "Support/TestApp.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

// A catalogue of n one-stage levels; flagged decides useInRandomizer per level.
std::shared_ptr<LevelDatabase> Catalogue(int n, bool flagged = true) {
  std::vector<LevelData> levels(static_cast<size_t>(n));
  for (LevelData& l : levels) {
    // One empty stage is enough here, since these tests choose levels and do not build their
    // boards.
    l.stages.resize(1);
    l.useInRandomizer = flagged;
  }
  return std::make_shared<LevelDatabase>(std::move(levels));
}

class LevelProgressionTest : public ::testing::Test {
 protected:
  // Installs a catalogue and a scripted random source (values are returned in order, then the last repeats).
  void Use(std::shared_ptr<LevelDatabase> db, std::deque<int> draws = {}) {
    // Clears what an earlier level controller state left behind before the new catalogue is set.
    LevelController::UnloadStatic();
    database = db;
    pending = std::move(draws);
    // The function uses this fixture's queue and counter through this, so it must not be called
    // once the fixture is gone.
    LevelDatabase::SetDraw([this](int count) {
      ++drawCalls;
      // With no script the highest index is drawn: 99 for a count of 100.
      if (pending.empty()) return count - 1;
      int v = pending.front();
      // The last value stays in the queue: {3, 5, 3} gives 3, 5, 3 and then 3 again, so a redraw
      // never runs out of values.
      if (pending.size() > 1) pending.pop_front();
      return v;
    });
    LevelController::SetDatabase(db);
  }
  // Save, database and draw function are static state shared by the tests, so they are reset
  // before and after each one.
  void SetUp() override { Kiln::StaticReset::ResetAll(); }
  void TearDown() override { Kiln::StaticReset::ResetAll(); }
  std::shared_ptr<LevelDatabase> database;
  std::deque<int> pending;
  int drawCalls = 0;
};

}  // namespace

TEST_F(LevelProgressionTest, AuthoredLevelsPlayInOrderAndRandomMappingHoldsUntilCompleted) {
  Use(Catalogue(100), {7});
  // 42 is below 100, so it is its own real level and nothing is drawn.
  EXPECT_EQ(LevelController::ChooseRealLevel(42), 42);
  EXPECT_FALSE(LevelController::Save()->IsPlayingRandomLevel);
  EXPECT_EQ(drawCalls, 0);

  // The catalogue ends at 99, so player level 100 needs a draw, and the scripted 7 is flagged and
  // accepted.
  EXPECT_EQ(LevelController::ChooseRealLevel(100), 7);
  EXPECT_TRUE(LevelController::Save()->IsPlayingRandomLevel);
  EXPECT_EQ(LevelController::Save()->LastPlayerLevelIndex, 7);
  // A replay of the failed random level plays the same real level without a draw.
  EXPECT_EQ(LevelController::ChooseRealLevel(100), 7);
  EXPECT_EQ(drawCalls, 1);
  // The player still sees level 100 although level 7 of the catalogue is played.
  EXPECT_EQ(LevelController::DisplayedLevelIndex(), 100);
}

TEST_F(LevelProgressionTest, DrawHittingTheLastLevelIsTakenEvenWhenNotFlagged) {
  auto db = Catalogue(10, false);
  db->MutableLevels()[3].useInRandomizer = true;
  Use(db, {3, 5, 3});
  EXPECT_EQ(LevelController::ChooseRealLevel(10), 3);
  // Completion ends the stored mapping; without it the next choice would return the same level
  // with no draw.
  LevelController::AdvanceOnCompletion();
  // 5 is neither flagged nor the last level: drawn again; 3 is the last played level.
  db->MutableLevels()[3].useInRandomizer = false;
  EXPECT_EQ(LevelController::ChooseRealLevel(11), 3);
  // One draw for level 10 and two for level 11, where 5 is turned down and 3 is accepted.
  EXPECT_EQ(drawCalls, 3);
}

TEST_F(LevelProgressionTest, WithNothingFlaggedTheLastLevelRepeats) {
  Use(Catalogue(5, false), {0, 1, 2, 3, 4});
  // Draws 0 and 1 are neither flagged nor the last level; the third draw, 2, matches the last
  // level and ends the search.
  LevelController::Save()->LastPlayerLevelIndex = 2;
  EXPECT_EQ(LevelController::ChooseRealLevel(5), 2);
  // Without a valid last level no draw could ever end: the answer is "no level", at once.
  LevelController::Save()->IsPlayingRandomLevel = false;
  LevelController::Save()->LastPlayerLevelIndex = -1;
  // No level is flagged and -1 matches no draw, so searching on would loop for ever.
  EXPECT_EQ(database->GetRandomLevelIndex(6, -1, false), -1);
  // 4 is the highest index of the five levels and so still a valid last level.
  EXPECT_EQ(database->GetRandomLevelIndex(6, 4, true), 4);
}

TEST_F(LevelProgressionTest, CompletionAdvancesAndCountsFirstTimeOnly) {
  Use(Catalogue(100));
  // A reference to the live record: changes made here are seen by the controller, and its changes
  // are seen here.
  LevelSave& save = *LevelController::Save();
  save.MaxReachedLevelIndex = 9;
  // Level 5 lies below the reached index 9, so completing it moves the displayed level to 6 and
  // leaves the reached index alone.
  LevelController::ChooseRealLevel(5);
  EXPECT_FALSE(LevelController::AdvanceOnCompletion());
  EXPECT_EQ(save.MaxReachedLevelIndex, 9);
  EXPECT_EQ(save.DisplayLevelIndex, 6);

  // Level 9 is the reached index itself, so this is a first completion and opens level 10.
  LevelController::ChooseRealLevel(9);
  EXPECT_TRUE(LevelController::AdvanceOnCompletion());
  EXPECT_EQ(save.MaxReachedLevelIndex, 10);
  EXPECT_EQ(MapLinker::MaxLevelReached(), 10);

  // 100 is one past the end of a catalogue of 100; the clamp brings it back to the last index, 99.
  save.MaxReachedLevelIndex = 100;
  LevelController::ClampMaxReachedLevel();
  EXPECT_EQ(save.MaxReachedLevelIndex, 99);
}

TEST_F(LevelProgressionTest, StoredRandomLevelThatNoLongerExistsIsChosenAfresh) {
  Use(Catalogue(4), {2});
  LevelSave& save = *LevelController::Save();
  save.IsPlayingRandomLevel = true;
  save.DisplayLevelIndex = 20;
  // The catalogue now has indices 0 to 3. The stored 9 would be reused for display level 20 if it
  // were not checked against that range.
  save.RealLevelIndex = 9;  // the catalogue shrank since
  EXPECT_EQ(LevelController::ChooseRealLevel(20), 2);
  EXPECT_EQ(save.RealLevelIndex, 2);
}

// Without a scripted draw the level draw takes the game's random source: a seed repeats the draws.
TEST_F(LevelProgressionTest, TheLevelDrawRepeatsUnderTheSameSeed) {
  auto db = Catalogue(50);
  auto draws = [&](uint64_t seed) {
    // Seeding inside the helper starts both runs from the same state, however many draws came
    // before.
    GameRandom::Seed(seed);
    std::vector<int> drawn;
    // All 50 levels are flagged, so a draw is not turned down and the 20 results follow the random
    // source directly.
    for (int i = 0; i < 20; ++i) drawn.push_back(db->GetRandomLevelIndex(-1, -1, false));
    return drawn;
  };
  const std::vector<int> first = draws(42);
  EXPECT_EQ(draws(42), first);
  // A draw that ignored the seed could pass the check above by always giving the same level; a
  // second seed rules that out.
  EXPECT_NE(draws(43), first);
}

TEST(PlankTypeTest, StoredValuesAndNames) {
  struct Case {
    int value;
    const char* name;
  };
  // The numbers are what level files store, so they have to stay fixed even where they leave gaps.
  const Case cases[] = {{1, "Normal_size_1"}, {6, "Normal_size_6"}, {10, "Custom_size_C"}, {12, "Custom_size_Donut"},
                        {17, "Custom_shape_Rhombus"}, {23, "Custom_shape_Star"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PlankTypeFromValue(c.value).has_value());
    EXPECT_EQ(PlankTypeName(*PlankTypeFromValue(c.value)), c.name);
  }
  for (int unused : {0, 7, 8, 9, 24}) EXPECT_FALSE(PlankTypeFromValue(unused).has_value()) << unused;
  // 1 to 6 make six types and 10 to 23 make fourteen, 20 together.
  EXPECT_EQ(AllPlankTypes().size(), 20u);
}

TEST(LevelAutoRunTest, IsInert) {
  // Asking for level 5 must leave no trace: no run is due and the index stays 0.
  LevelAutoRun::EnableAutoRun(5);
  EXPECT_FALSE(LevelAutoRun::CheckIfNeedToAutoRunLevel());
  EXPECT_EQ(LevelAutoRun::GetLevelIndex(), 0);
}

TEST(BoardAssetsTest, ShippedContentLoads) {
  const std::string assets = Kiln::Application::AssetsPath();
  std::shared_ptr<GameData> settings;
  std::string error;
  ASSERT_TRUE(BoardAssets::TryLoadShippedSettings(assets, settings, error)) << error;
  for (PlankType type : AllPlankTypes()) {
    // A type without skin data could be named in a level file but would have nothing to draw or
    // collide with.
    EXPECT_NE(settings->boardData->GetPlankData(type), nullptr) << PlankTypeName(type);
  }
  EXPECT_FALSE(settings->boardData->layerColors.empty());
  LevelDatabase levels;
  ASSERT_TRUE(BoardAssets::TryLoadLevelsFile(assets + "/game/levels.json", levels, error)) << error;
  ASSERT_GE(levels.AmountOfLevels(), 3);
  bool anyFlagged = false;
  for (const LevelData& l : levels.Levels()) anyFlagged = anyFlagged || l.useInRandomizer;
  // Past the last authored level the draw needs a flagged level; without one it can do no more
  // than repeat the last level played.
  EXPECT_TRUE(anyFlagged);
  // The first level suits the first-level tutorial: its first screw starts in the second board hole, and the
  // first board hole lies above it.
  const StageData& first = levels.GetLevel(0)->stages.at(0);
  // Stops the test before holes 0 and 1 are read from a list that is too short.
  ASSERT_GE(first.holePositions.size(), 2u);
  EXPECT_FALSE(first.holePositions[0].hasScrew);
  EXPECT_TRUE(first.holePositions[1].hasScrew);
  EXPECT_GT(first.holePositions[0].position.y, first.holePositions[1].position.y);
}

TEST(BoardAssetsTest, BadFilesAreRefusedWithTheirPlace) {
  struct Case {
    const char* name;
    const char* json;
    const char* error;
  };
  // The third text is a part of the message that must appear, so that a file refused for another
  // reason does not pass. In the duplicate case the name "Normal_size_1" and the number 1 mean the
  // same type. In the concave case the point (1, 0.2) dents the edge between (2, 0) and (2, 2).
  // 1e300 is a valid double but far above the largest float, about 3.4e38.
  const Case skins[] = {
      {"empty colours", R"({"layerColors": [], "planks": []})", "layerColors"},
      {"twice the same type",
       R"({"layerColors": ["#fff"], "plankHole": {}, "baseHole": {}, "screw": {}, "board": {}, "planks": [
          {"type": "Normal_size_1", "sprite": {"kind": "circle", "radius": 1}, "colliders": [{"circle": [0, 0, 1]}]},
          {"type": 1, "sprite": {"kind": "circle", "radius": 1}, "colliders": [{"circle": [0, 0, 1]}]}]})",
       "listed twice"},
      {"concave piece",
       R"({"layerColors": ["#fff"], "plankHole": {}, "baseHole": {}, "screw": {}, "board": {}, "planks": [
          {"type": 14, "colliderType": "Polygon", "sprite": {"kind": "circle", "radius": 1},
           "colliders": [{"polygon": [[0, 0], [2, 0], [1, 0.2], [2, 2], [0, 2]]}]}]})",
       "convex"},
      // Values the physics engine would abort on are refused with their place.
      {"negative linear drag",
       R"({"layerColors": ["#fff"], "plankHole": {}, "baseHole": {}, "screw": {}, "board": {}, "planks": [
          {"type": 1, "linearDrag": -0.5, "sprite": {"kind": "circle", "radius": 1}, "colliders": [{"circle": [0, 0, 1]}]}]})",
       "(Normal_size_1).linearDrag: must be 0 or above"},
      {"negative angular drag",
       R"({"layerColors": ["#fff"], "plankHole": {}, "baseHole": {}, "screw": {}, "board": {}, "planks": [
          {"type": 1, "angularDrag": -1, "sprite": {"kind": "circle", "radius": 1}, "colliders": [{"circle": [0, 0, 1]}]}]})",
       "(Normal_size_1).angularDrag: must be 0 or above"},
      {"collider far from the plank",
       R"({"layerColors": ["#fff"], "plankHole": {}, "baseHole": {}, "screw": {}, "board": {}, "planks": [
          {"type": 1, "sprite": {"kind": "circle", "radius": 1}, "colliders": [{"box": [72365, 0, 1, 1]}]}]})",
       "within 100 units"},
      {"polygon point far from the plank",
       R"({"layerColors": ["#fff"], "plankHole": {}, "baseHole": {}, "screw": {}, "board": {}, "planks": [
          {"type": 14, "colliderType": "Polygon", "sprite": {"kind": "circle", "radius": 1},
           "colliders": [{"polygon": [[0, 0], [200, 0], [0, 1]]}]}]})",
       "within 100 units"},
      {"number beyond a float", R"({"layerColors": [[1e300, 0, 0]], "planks": []})", "layerColors"},
  };
  for (const Case& c : skins) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<PlanksSkinData> skin;
    std::string error;
    EXPECT_FALSE(BoardAssets::TryParseSkin(c.json, skin, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A refused file must not leave a half-filled skin behind for the caller.
    EXPECT_EQ(skin, nullptr);
  }
  LevelDatabase levels;
  std::string error;
  EXPECT_FALSE(BoardAssets::TryParseLevels(R"({"levels": [{"stages": []}]})", levels, error));
  EXPECT_NE(error.find("at least one stage"), std::string::npos) << error;
  EXPECT_FALSE(BoardAssets::TryParseLevels(
      R"({"stages": [{"holePositions": [], "planksData": [{"plankType": 8, "position": [0, 0]}]}]})", levels, error));
  // 8 lies in the gap between the types 6 and 10.
  EXPECT_NE(error.find("plankType"), std::string::npos) << error;
  // Numbers past the int range are refused, not wrapped round into plank type 1 or layer 0.
  EXPECT_FALSE(BoardAssets::TryParseLevels(
      R"({"stages": [{"holePositions": [], "planksData": [{"plankType": 4294967297, "position": [0, 0]}]}]})", levels,
      error));
  // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1, a valid type.
  EXPECT_NE(error.find("plankType"), std::string::npos) << error;
  EXPECT_FALSE(BoardAssets::TryParseLevels(
      R"({"stages": [{"holePositions": [], "planksData": [{"plankType": 1, "plankLayer": 4294967296,
          "position": [0, 0]}]}]})",
      levels, error));
  // The type is valid this time, so the layer has to be the reason; 2^32 cut to 32 bits would be
  // 0.
  EXPECT_NE(error.find("plankLayer"), std::string::npos) << error;
}

}  // namespace Velmora

namespace Velmora {
namespace {

// Gives each test a save folder of its own and removes it afterwards, so no saved progress passes
// from one test to another.
class LevelSaveTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    std::random_device rd;
    // The random suffix keeps runs at the same time from sharing a folder.
    dir = (std::filesystem::temp_directory_path() / ("velmora-level-" + std::to_string(rd()))).string();
    std::filesystem::create_directories(dir);
    // Set before a test calls Init, which reads the save from this path.
    Serializer::SetPersistentDataPath(dir);
  }
  void TearDown() override {
    TestApp::TearDown();
    std::error_code ec;
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

TEST_F(LevelSaveTest, ProgressionIsTheLevelRecordOfTheSave) {
  SaveController::Init(0, false, 0);
  ASSERT_TRUE(SaveController::IsSaveLoaded());
  LevelController::UnloadStatic();
  LevelController::SetDatabase(Catalogue(10));
  LevelSave* save = LevelController::Save();
  EXPECT_EQ(save->LastPlayerLevelIndex, -1);
  // The same object, not an equal copy: what the controller changes is what the save controller
  // writes.
  EXPECT_EQ(save, SaveController::GetSaveObject<LevelSave>("level").get());
  LevelController::ChooseRealLevel(3);
  LevelController::AdvanceOnCompletion();
  // Written at once; the next step drops the state in memory, and progress not yet on disk would
  // be lost.
  SaveController::SaveImmediate();

  SaveController::UnloadStatic();
  SaveController::Init(0, false, 0);
  // The second Init loads a new record, so the controller has to fetch it; the pointer taken above
  // belongs to the earlier save.
  LevelController::ReloadFromSave();
  // Level 3 was completed, so the reached and the displayed index are both 4, while the last level
  // played stays 3.
  EXPECT_EQ(LevelController::MaxReachedLevelIndex(), 4);
  EXPECT_EQ(LevelController::Save()->LastPlayerLevelIndex, 3);
  EXPECT_EQ(LevelController::DisplayedLevelIndex(), 4);
}

}  // namespace
}  // namespace Velmora
