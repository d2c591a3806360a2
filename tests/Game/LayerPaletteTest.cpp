/*
 * Checks that plank layers can be told apart by colour and by mark, also with simulated colour
 * blindness. The first test compares the simulation and the colour distance with known facts; the
 * palette tests then use both on the shipped skin. The last test builds a real board through the
 * rig and compares the marks on its planks with what the skin and the tone step give for their
 * layers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Framework/Tween.h"
#include "Game/BoardAssets.h"
#include "Game/BoardRig.h"
#include "Game/ColorVision.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankLayerCue.h"
#include "Game/PlanksSkinData.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

// A text that does not parse is reported as a failure but does not stop the test; the default
// colour is returned.
Kiln::Color Hex(const char* text) {
  Kiln::Color c;
  EXPECT_TRUE(Kiln::Color::TryParseHex(text, c));
  return c;
}

TEST(ColorVisionTest, SimulationKeepsGreysAndFoldsTheClassicConfusions) {
  for (Vision v : ColorVision::AllVisions) {
    SCOPED_TRACE(ColorVision::Name(v));
    for (const char* grey : {"#000000", "#808080", "#FFFFFF"}) {
      EXPECT_LT(ColorVision::DeltaE2000(ColorVision::Simulate(Hex(grey), v), Hex(grey)), 1.0f) << grey;
    }
  }
  const Kiln::Color red = Hex("#D03030"), green = Hex("#3C8C3C"), blue = Hex("#3060D0"), violet = Hex("#7040C0");
  // The unsimulated distance is the yardstick: the limits below are half of it, not fixed numbers.
  const float normal = ColorVision::MinPairDistance({red, green}, Vision::Normal);
  EXPECT_GT(normal, 40.0f);
  // Red and green fold together without the long- or middle-wave cones; blue and violet without the short.
  EXPECT_LT(ColorVision::MinPairDistance({red, green}, Vision::Protanopia), normal / 2);
  EXPECT_LT(ColorVision::MinPairDistance({red, green}, Vision::Deuteranopia), normal / 2);
  EXPECT_LT(ColorVision::MinPairDistance({blue, violet}, Vision::Deuteranopia),
            ColorVision::MinPairDistance({blue, violet}, Vision::Normal) / 2);
  EXPECT_FLOAT_EQ(ColorVision::DeltaE2000(red, red), 0.0f);
  // Black to white is the full lightness range, 100 in CIEDE2000; the 0.5 leaves room for
  // rounding.
  EXPECT_NEAR(ColorVision::DeltaE2000(Hex("#000000"), Hex("#FFFFFF")), 100.0f, 0.5f);
}

class LayerPaletteTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    std::string error;
    ASSERT_TRUE(BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) << error;
    // A plain pointer into the settings, valid as long as the fixture's shared pointer holds them.
    skin = settings->boardData.get();
  }
  void TearDown() override {
    rig.reset();
    TestApp::TearDown();
  }
  std::shared_ptr<GameData> settings;
  const PlanksSkinData* skin = nullptr;
  std::unique_ptr<BoardRig> rig;
};

TEST_F(LayerPaletteTest, ShippedLayersStayApartUnderEveryColourVision) {
  ASSERT_GE(skin->layerColors.size(), 6u);
  for (Vision v : ColorVision::AllVisions) {
    SCOPED_TRACE(ColorVision::Name(v));
    EXPECT_GE(ColorVision::MinPairDistance(skin->layerColors, v), 15.0f);
    // The cue must stand out on its own plank for everyone.
    for (const Kiln::Color& c : skin->layerColors) {
      // The tone is derived from the true colour first and both are simulated afterwards, as an
      // eye would meet them on the board.
      EXPECT_GE(ColorVision::DeltaE2000(ColorVision::Simulate(c, v), ColorVision::Simulate(PlankLayerCue::ToneStep(c), v)),
                20.0f);
    }
  }
  // Each colour comes with its own cue, so colour and mark repeat together.
  ASSERT_EQ(skin->layerCues.size(), skin->layerColors.size());
  // A set drops duplicates, so equal sizes mean that no cue is used twice.
  EXPECT_EQ(std::set<LayerCue>(skin->layerCues.begin(), skin->layerCues.end()).size(), skin->layerCues.size());
}

TEST_F(LayerPaletteTest, EveryPlankShowsItsLayersCueInAToneOfItsColour) {
  std::string error;
  ASSERT_TRUE(BoardRig::TryCreate(settings, rig, error)) << error;
  StageData stage;
  // Eight layers, 0 to 7, take the board one step past the end of the palette.
  for (int layer = 0; layer < 8; ++layer) {
    PlankLevelData p;
    p.plankType = PlankType::Custom_shape_Dot;
    p.plankLayer = layer;
    // Steps of 0.6 spread the planks from x = -2.0 for layer 0 to 2.2 for layer 7.
    p.position = {-2.0f + 0.6f * static_cast<float>(layer), 0, 0};
    stage.planksData.push_back(p);
  }
  ASSERT_TRUE(rig->LoadStage(stage));
  for (PlankBehavior* plank : rig->Loader().Planks()) {
    SCOPED_TRACE("layer " + std::to_string(plank->Layer()));
    auto* cue = plank->GetGameObject().GetComponentInChildren<PlankLayerCue>(true);
    ASSERT_NE(cue, nullptr);
    const Kiln::ShapeRenderer* mark = cue->GetGameObject().GetComponent<Kiln::ShapeRenderer>();
    EXPECT_TRUE(mark->Enabled());
    // The mark must sort above its plank, or the plank would be drawn over it.
    EXPECT_GT(mark->SortingOrder(), plank->SortingOrder());
    const Kiln::Color expected = PlankLayerCue::ToneStep(skin->GetLayerColor(plank->Layer()));
    EXPECT_FLOAT_EQ(mark->GetColor().r, expected.r);
    EXPECT_FLOAT_EQ(mark->GetColor().b, expected.b);
  }
  // Layer 7 wraps to the first colour and the first cue.
  EXPECT_EQ(skin->GetLayerCue(7), skin->GetLayerCue(0));
}

}  // namespace
}  // namespace Velmora
