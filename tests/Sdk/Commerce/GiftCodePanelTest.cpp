#include "UI/Screens/GiftCodePanel.h"

#include <gtest/gtest.h>

#include "Engine/Prefab.h"
#include "Engine/Transform.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Graphic.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/UIController.h"
#include "Sdk/Commerce/CommerceFixture.h"

namespace Velmora::Sdk::Testing {
namespace {

class GiftCodePanelTest : public CommerceTest {
 protected:
  void SetUp() override {
    CommerceTest::SetUp();
    MakeMainCanvas();
    Brindle::UIController::Init();
  }
};

TEST_F(GiftCodePanelTest, ThePanelSpansThreeQuartersOfTheCanvasWidthOpensOnceAndTakes128Characters) {
  struct Case {
    int canvasWidth;
    float scale;
  };
  // The authored panel is 660 wide.
  for (const Case& c : {Case{1320, 1.5f}, Case{540, 540 * 0.75f / 660}}) {
    SCOPED_TRACE(c.canvasWidth);
    Brindle::Screen::SetSize(c.canvasWidth, 1920);
    GiftCodePanel* panel = GiftCodePanel::Show(&GiftCodePanel::DefaultTemplate());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GiftCodePanel::Show(&GiftCodePanel::DefaultTemplate()), panel) << "a second press opens no other";
    ASSERT_TRUE(panel->panelScaleRoot);
    const Kiln::Vector3 scale = panel->panelScaleRoot->GetTransform().LocalScale();
    EXPECT_FLOAT_EQ(scale.x, c.scale);
    EXPECT_FLOAT_EQ(scale.y, c.scale);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    ASSERT_TRUE(panel->inputField);
    panel->inputField->SetText(std::string(129, 'A'));
    EXPECT_EQ(panel->inputField->GetText(), std::string(128, 'A')) << "the code field holds 128 characters";
    panel->Close();
    StepFrames(1);
    EXPECT_EQ(GiftCodePanel::Instance(), nullptr);
  }
  EXPECT_EQ(GiftCodePanel::Show(nullptr), nullptr);
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "[Velmora][SDK] gift code prefab is not assigned."));
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
