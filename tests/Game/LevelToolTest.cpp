#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelTool.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

// The level tool starts its own headless app, so these tests run without one.
class LevelToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps tests of this fixture apart, so one test's TearDown cannot
    // remove files another is still using when they run in parallel.
    dir = std::filesystem::temp_directory_path() /
          ("velmora-level-tool-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
  }
  // Takes the tool's own output files with it too, since the tests place those in dir. It also
  // runs after a failed ASSERT.
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // tool can read the complete file as soon as the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  // Emptying both streams first means a match can only come from this run, never from an earlier
  // one in the same test.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return RunLevelTool(args, out, err);
  }

  std::filesystem::path dir;
  std::ostringstream out, err;
};

// One bar on two screws with a free hole below it: par 2.
constexpr const char* OneBar = R"({"stages": [{"holePositions": [
  {"position": [-1.35, 1.8], "hasScrew": true}, {"position": [1.35, 1.8], "hasScrew": true},
  {"position": [0, -1.8]}],
  "planksData": [{"plankType": 3, "plankLayer": 0, "position": [0, 1.8], "screwsPositions": [[-1.35, 0], [1.35, 0]]}]}]})";

// The four faults sit in different planks, stages and levels, so finding all of them in one run
// shows that reading goes on after the first error. Places are counted from 1: the "Star" plank is
// in the second stage of the second level.
TEST_F(LevelToolTest, ValidateReportsEveryProblemWithItsPlace) {
  const std::string broken = Write("broken.json", R"({"levels": [
    {"stages": [{"holePositions": [{"position": "here"}],
                 "planksData": [{"plankType": 8, "position": [0, 0]}, {"plankType": 3, "plankLayer": -1, "position": [0, 0]}]}]},
    {"stages": [{"holePositions": [], "planksData": []}, {"holePositions": [], "planksData": [{"plankType": "Star"}]}]}
  ]})");
  EXPECT_EQ(Run({"validate", broken}), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find("broken.json: level 1, stage 1, hole 1, position: expected [x, y] or [x, y, z]"), std::string::npos) << text;
  EXPECT_NE(text.find("level 1, stage 1, plank 1, plankType: not a plank type"), std::string::npos) << text;
  EXPECT_NE(text.find("level 1, stage 1, plank 2, plankLayer: must be 0 or above"), std::string::npos) << text;
  EXPECT_NE(text.find("level 2, stage 2, plank 1, plankType: not a plank type"), std::string::npos) << text;

  // Readable files with boards the game cannot hold: every stage is looked at.
  const std::string misplaced = Write("misplaced.json", R"({"levels": [{"stages": [{"holePositions": [
      {"position": [-1.35, 1.8], "hasScrew": true}, {"position": [1.35, 1.8], "hasScrew": true},
      {"position": [0, -1.8]}, {"position": [0.2, -1.8]}, {"position": [9, 0]}],
    "planksData": [
      {"plankType": 3, "plankLayer": 0, "position": [0, 1.8], "screwsPositions": [[-1.35, 0], [1.35, 0], [0, 0.5]]},
      {"plankType": 3, "plankLayer": 0, "position": [0.5, 1.9]},
      {"plankType": 5, "plankLayer": 1, "position": [2.5, -3], "rotation": [0, 0, 0]}]}]}]})");
  EXPECT_EQ(Run({"validate", misplaced}), 1);
  const std::string board = out.str();
  EXPECT_NE(board.find("level 1, stage 1, plank 1, plank hole 3, screwsPositions: the hole is not inside its plank"), std::string::npos) << board;
  EXPECT_NE(board.find("level 1, stage 1, plank 2, planksData: lies in plank 1 of the same layer"), std::string::npos) << board;
  EXPECT_NE(board.find("level 1, stage 1, plank 3, planksData: the plank reaches past the edge of the board"), std::string::npos) << board;
  // Holes 3 and 4 are at x = 0 and x = 0.2 on the same height, so they are 0.2 apart, under the
  // 0.6 limit.
  EXPECT_NE(board.find("level 1, stage 1, hole 4, holePositions: lies closer than 0.6 to hole 3"), std::string::npos) << board;
  EXPECT_NE(board.find("level 1, stage 1, hole 5, holePositions: the hole is not on the board"), std::string::npos) << board;
  // The total also counts reports not matched by text above: five are named, seven are expected.
  // Moving a hole or plank in this board, or adding a validation rule, can change it.
  EXPECT_NE(board.find("misplaced.json: 1 levels, 7 problem(s)"), std::string::npos) << board;
}

TEST_F(LevelToolTest, ValidateRefusesAPlankLyingOverAScrewItHasNoHoleFor) {
  // The upright bar's middle lies over the screw at the flat bar's left end: that screw would stand in
  // solid wood, and physics would shove the upright bar off its own screws.
  const std::string file = Write("covered.json", R"({"levels": [{"stages": [{"holePositions": [
      {"position": [-1.35, 1.8], "hasScrew": true}, {"position": [1.35, 1.8], "hasScrew": true},
      {"position": [-1.35, 0.45], "hasScrew": true}, {"position": [-1.35, 3.15], "hasScrew": true},
      {"position": [0, -1.8]}],
    "planksData": [
      {"plankType": 3, "plankLayer": 0, "position": [0, 1.8], "screwsPositions": [[-1.35, 0], [1.35, 0]]},
      {"plankType": 3, "plankLayer": 1, "position": [-1.35, 1.8], "rotation": [0, 0, 90],
       "screwsPositions": [[-1.35, 0], [1.35, 0]]}]}]}]})");
  EXPECT_EQ(Run({"validate", file}), 1);
  // Turned by 90 degrees about (-1.35, 1.8), the upright bar's holes land at (-1.35, 0.45) and
  // (-1.35, 3.15), exactly on board holes 3 and 4. Only the screw in hole 1, under its middle, is
  // left without a hole.
  EXPECT_NE(out.str().find("level 1, stage 1, plank 2, planksData: covers the screw in board hole 1 but has no hole there"),
            std::string::npos)
      << out.str();
  // A total of one shows that screws passing through the bar's own holes are not reported as
  // covered.
  EXPECT_NE(out.str().find("covered.json: 1 levels, 1 problem(s)"), std::string::npos) << out.str();
}

TEST_F(LevelToolTest, ValidateAndSolveAGoodLevel) {
  const std::string file = Write("good.json", OneBar);
  EXPECT_EQ(Run({"validate", file}), 0) << err.str();
  EXPECT_NE(out.str().find("level 1: 1 stage(s), 1 planks, par 2"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("played through in"), std::string::npos) << out.str();
  EXPECT_EQ(Run({"solve", file, "--level", "1"}), 0) << err.str();
  EXPECT_NE(out.str().find("level 1, stage 1: par 2"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("  1. hole "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" -> hole 3 (0.00, -1.80)"), std::string::npos) << out.str();
  EXPECT_EQ(Run({"solve", file, "--level", "9"}), 1);
  EXPECT_NE(err.str().find("has no level 9"), std::string::npos) << err.str();
  // A file that is not there is named once, before what is wrong with it.
  const std::string missing = (dir / "missing.json").string();
  EXPECT_EQ(Run({"validate", missing}), 1);
  EXPECT_EQ(out.str(), missing + ": cannot be opened\n");
  EXPECT_EQ(Run({"solve", missing}), 1);
  EXPECT_EQ(err.str(), "velmora-tool: level: " + missing + ": cannot be opened\n");
}

TEST_F(LevelToolTest, GenerateMakesLevelsThatValidateAndTheReportDrawsThem) {
  const std::string made = (dir / "made.json").string();
  // The seed is fixed so the levels do not vary from run to run. ASSERT is used because everything
  // below reads the file this call writes.
  ASSERT_EQ(Run({"generate", "--planks", "3", "--layers", "2", "--stages", "2", "--count", "2", "--seed", "11",
                 "--out", made}),
            0)
      << err.str();
  LevelDatabase levels;
  std::string error;
  ASSERT_TRUE(BoardAssets::TryLoadLevelsFile(made, levels, error)) << error;
  ASSERT_EQ(levels.AmountOfLevels(), 2);
  for (const LevelData& level : levels.Levels()) {
    EXPECT_EQ(level.stages.size(), 2u);
    // Three planks are requested but two are accepted, so a stage may come out one short without
    // failing here.
    for (const StageData& stage : level.stages) EXPECT_GE(stage.planksData.size(), 2u);
  }
  // Validate prints the problems it finds to out, so that is the stream shown on failure.
  EXPECT_EQ(Run({"validate", made}), 0) << out.str();
  const std::string png = (dir / "curve.png").string();
  ASSERT_EQ(Run({"report", made, "--png", png}), 0) << err.str();
  std::ifstream in(png, std::ios::binary);
  // Zero-filled so that a missing or short file compares unequal instead of reading indeterminate
  // bytes. A PNG starts with one non-text byte, followed by the letters checked below.
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST_F(LevelToolTest, GenerateRefusesAnOutputItCannotWriteBeforeMakingAnyLevel) {
  for (const std::string& target : {(dir / "no-such-folder" / "made.json").string(), dir.string()}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Run({"generate", "--planks", "2", "--layers", "1", "--out", target}), 1);
    EXPECT_NE(err.str().find("velmora-tool: level: cannot write " + target + ": "), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("level 1:"), std::string::npos) << err.str();
  }
}

TEST_F(LevelToolTest, BadUsageSaysWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // No x.json is ever written, so the cases naming it expect the complaint about the arguments
  // rather than one about the file. In the shapes case the first name is valid, so the list must
  // be checked past its first entry; 2 planks on 3 layers breaks planks >= layers.
  const Case cases[] = {
      {{"frobnicate"}, "unknown level command frobnicate"},
      {{"validate"}, "validate takes one or more FILEs"},
      {{"solve", "x.json", "--level", "zero"}, "--level takes a level number from 1"},
      {{"generate", "--planks", "many"}, "--planks takes a whole number"},
      {{"generate", "--shapes", "Normal_size_3,Teapot"}, "unknown plank shape Teapot"},
      {{"generate", "--planks", "2", "--layers", "3"}, "need planks >= layers >= 1"},
      {{"report", "x.json"}, "report takes FILE --png OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
  }
}

// The skin offers a single plank type. The first level passes with type 3 and the second fails
// with type 13, so the check covers the whole catalogue, not just its first level.
TEST(LevelCatalogueLoadTest, ACatalogueUsingAPlankTheSkinLacksIsRefusedInOneLine) {
  Kiln::Testing::TestAppEnvironment env;
  GameController::SetData(std::make_shared<GameData>());
  std::shared_ptr<PlanksSkinData> skin;
  std::string error;
  ASSERT_TRUE(BoardAssets::TryParseSkin(R"({"layerColors": ["#FF0000"], "plankHole": {}, "baseHole": {}, "screw": {},
      "board": {}, "planks": [{"type": "Normal_size_3", "sprite": {"kind": "box", "size": [3, 0.6]},
      "colliders": [{"box": [0, 0, 3, 0.6]}]}]})", skin, error)) << error;
  auto levels = std::make_shared<LevelDatabase>();
  ASSERT_TRUE(BoardAssets::TryParseLevels(
      R"({"levels": [{"stages": [{"holePositions": [], "planksData": [{"plankType": 3, "position": [0, 0]}]}]},
                     {"stages": [{"holePositions": [], "planksData": [{"plankType": 13, "position": [0, 0]}]}]}]})",
      *levels, error)) << error;
  auto* controller = Kiln::GameObject::Create("Level Controller")->AddComponent<LevelController>();
  EXPECT_FALSE(controller->Init(skin, levels, error));
  // This path counts from 0, unlike the tool's reports: levels[1] is the second level.
  EXPECT_EQ(error, "levels[1].stages[0].planksData[0].plankType: the skin has no plank Custom_shape_Dot");
  // Both unloads come before env is destroyed at the closing brace. A failed ASSERT above returns
  // early and skips them.
  LevelController::UnloadStatic();
  GameController::UnloadStatic();
}

TEST(LevelFileTest, WrittenLevelsReadBackTheSame) {
  LevelDatabase levels;
  std::string error;
  const std::string shipped = Kiln::Application::AssetsPath() + "/game/levels.json";
  ASSERT_TRUE(BoardAssets::TryLoadLevelsFile(shipped, levels, error)) << error;
  LevelDatabase again;
  ASSERT_TRUE(BoardAssets::TryParseLevels(BoardAssets::LevelsToJson(levels.Levels()), again, error)) << error;
  // The loops index both databases with the first one's sizes, so a mismatch in levels or stages
  // has to end the test before anything is read out of range.
  ASSERT_EQ(again.AmountOfLevels(), levels.AmountOfLevels());
  for (int i = 0; i < levels.AmountOfLevels(); ++i) {
    const LevelData& a = *levels.GetLevel(i);
    const LevelData& b = *again.GetLevel(i);
    ASSERT_EQ(a.stages.size(), b.stages.size());
    for (size_t s = 0; s < a.stages.size(); ++s) {
      // Holes and planks are compared with their own equality operators; of the timer and the
      // level reward only the enabled switch is compared, and of the power-up rewards only their
      // number.
      EXPECT_EQ(a.stages[s].holePositions, b.stages[s].holePositions);
      EXPECT_EQ(a.stages[s].planksData, b.stages[s].planksData);
      EXPECT_EQ(a.stages[s].timerOverride.enabled, b.stages[s].timerOverride.enabled);
    }
    EXPECT_EQ(a.useInRandomizer, b.useInRandomizer);
    EXPECT_EQ(a.powerUpsReward.size(), b.powerUpsReward.size());
    EXPECT_EQ(a.overrideLevelReward.enabled, b.overrideLevelReward.enabled);
  }
}

}  // namespace
}  // namespace Velmora
