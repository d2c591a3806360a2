/*
 * Checks that the loading screen blocks input to the game behind it and goes away even while the
 * game is paused. The fixture puts a button over the whole game canvas and counts its clicks, so
 * the same tap tells whether the loading screen was in the way. Callbacks given to
 * MarkAsReadyToHide are counted to see when they run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Time.h"
#include "Framework/LoadingScreen.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

class LoadingScreenTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    // A full-screen button on the game's own canvas, behind the loading screen.
    Kiln::GameObject* ui = Kiln::GameObject::Create("Game Canvas");
    RectTransform::Ensure(*ui);
    ui->AddComponent<Canvas>();
    ui->AddComponent<CanvasScaler>();
    ui->AddComponent<GraphicRaycaster>();
    Kiln::GameObject* object = Kiln::GameObject::Create("Button", &ui->GetTransform());
    // Stretched over the whole canvas, so a tap at any position would hit the button if nothing
    // lay above it.
    RectTransform::Ensure(*object)->Stretch();
    auto* button = object->AddComponent<Button>();
    button->SetTargetGraphic(object->AddComponent<Image>());
    button->AddListener([this] { ++clicks; });
  }
  // Replaces the app's input with one scripted tap and steps three frames for it to be handled.
  // Tests call it again for another tap, which gets a source of its own.
  void Tap() {
    std::vector<Kiln::ScriptedInputSource::Command> commands;
    std::string error;
    ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse("tap 100 100\n", commands, error)) << error;
    GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
    StepFrames(3);
  }

  int clicks = 0;
};

TEST_F(LoadingScreenTest, CatchesTapsUntilItFadesOutInUnscaledTime) {
  LoadingScreen::Show();
  StepFrames(1);
  Tap();
  EXPECT_EQ(clicks, 0) << "a tap on the loading screen reached the button behind it";

  // A paused game (time scale 0) still gets rid of the loading screen.
  Kiln::Time::SetTimeScale(0.0f);
  int hidden = 0;
  LoadingScreen::MarkAsReadyToHide([&] { ++hidden; });
  // Asked a second time before the fade is over: the new callback must join the first one, not
  // replace it.
  LoadingScreen::MarkAsReadyToHide([&] { ++hidden; });
  // A little longer than the fade, so the end is reached despite frame rounding. With the time
  // scale at 0, only unscaled time can get it there.
  StepSeconds(LoadingScreen::FadeSeconds + 0.1);
  EXPECT_FALSE(LoadingScreen::IsShown());
  EXPECT_EQ(hidden, 2) << "every waiting caller hears that it is gone";
  // The same tap as before now reaches the button, which shows that the zero clicks earlier were
  // the loading screen's doing.
  Tap();
  EXPECT_EQ(clicks, 1);

  // With nothing shown the callback runs at once.
  LoadingScreen::MarkAsReadyToHide([&] { ++hidden; });
  // No frame is stepped in between, so the callback must have run inside the call.
  EXPECT_EQ(hidden, 3);
}

}  // namespace
}  // namespace Brindle
