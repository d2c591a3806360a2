// The tutorials played through the real game by taps: the first launch straight into the first level's
// lesson and through it, checked on screen step by step at phone and tablet sizes, never shown again after
// a restart; and the game going on without a tutorial that is switched off or authored wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Render/RenderSystem.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/TutorialOverlay.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/ScrewBehavior.h"
#include "Game/TutorialController.h"
#include "GameDriver.h"
#include "LessonFixture.h"
#include "UI/Screens/MessageBox.h"
#include "UI/Screens/UIComplete.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "UI/Tutorials/FirstLevelTutorial.h"

namespace Velmora {
namespace {

using Brindle::TutorialController;
using Brindle::TutorialID;
using Brindle::TutorialOverlay;
using Brindle::UIController;

Brindle::FirstLevelTutorial* FirstLevel() {
  return dynamic_cast<Brindle::FirstLevelTutorial*>(TutorialController::GetTutorial(TutorialID::FirstLevel));
}

Kiln::Vector2 OnScreen(Kiln::Vector3 world) { return Kiln::RenderSystem::Current()->Camera().WorldToScreen(world); }

// What a player must see at one step of the lesson: the message (whole, legible, on screen), the hand with its
// fingertip at the target, and neither the message over the target nor over the hand.
void ExpectStep(GameDriver& game, const std::string& name, const std::string& fragment, Kiln::Vector3 target) {
  SCOPED_TRACE(name);
  game.Step(30);  // the box's bounce has settled
  const std::string shot = game.Screenshot(name);
  MessageBox* box = UIController::GetPage<UIGame>()->GetMessageBox();
  TutorialOverlay* overlay = TutorialController::Overlay();
  ASSERT_TRUE(box->IsShown());
  EXPECT_NE(box->Text().find(fragment), std::string::npos) << box->Text();
  ASSERT_TRUE(overlay->IsHandShown());

  const Kiln::RectF screen{0, 0, static_cast<float>(Brindle::Screen::Width()), static_cast<float>(Brindle::Screen::Height())};
  const Kiln::RectF boxRect = box->rect->ScreenRect();
  const float scale = box->rect->RootCanvas()->ScaleFactor();
  EXPECT_GE(boxRect.x, 0.0f);
  EXPECT_GE(boxRect.y, 0.0f);
  EXPECT_LE(boxRect.x + boxRect.w, screen.w);
  EXPECT_LE(boxRect.y + boxRect.h, screen.h);
  Brindle::Text* text = box->messageText.Get();
  EXPECT_GE(text->fontSize * scale, 20.0f) << "letters too small to read";
  EXPECT_LE(text->PreferredHeight(box->rect->Size().x - 2 * MessageBox::Padding),
            box->rect->Size().y - 2 * MessageBox::Padding + 1.0f)
      << "the text runs out of its box";

  const Kiln::Vector2 aim = OnScreen(target);
  const Kiln::Vector2 tip = overlay->FingertipOnScreen();
  EXPECT_LE(std::hypot(tip.x - aim.x, tip.y - aim.y), (TutorialOverlay::TipGap + TutorialOverlay::TapTravel) * scale + 3.0f)
      << "the hand points at (" << tip.x << ", " << tip.y << "), its target is at (" << aim.x << ", " << aim.y << ")";
  const Kiln::RectF hand = overlay->hand->Rect().ScreenRect();
  const float reach = 0.45f * static_cast<float>(Kiln::RenderSystem::Current()->Camera().PixelsPerUnit());
  EXPECT_FALSE(GameDriver::Intersects(boxRect, {aim.x - reach, aim.y - reach, 2 * reach, 2 * reach})) << "the message covers its target";
  EXPECT_FALSE(GameDriver::Intersects(boxRect, hand)) << "the message covers the hand";

  // On the picture: the panel's face beside its text, and the glove's white finger below the fingertip.
  const Kiln::Color face = GameDriver::PixelAt(shot, static_cast<int>(boxRect.x + 12 * scale), static_cast<int>(boxRect.y + boxRect.h * 0.5f));
  EXPECT_TRUE(GameDriver::Near(face, UILayout::Color("messagePanel"))) << shot << ": no message panel";
  const Kiln::Color finger = GameDriver::PixelAt(shot, static_cast<int>(hand.x + hand.w * 0.5f), static_cast<int>(hand.y + hand.h * 0.3f));
  EXPECT_TRUE(GameDriver::Near(finger, {1, 1, 1, 1})) << shot << ": no hand at (" << hand.x << ", " << hand.y << ")";
}

class TutorialScenarioTest : public LessonFixture {};

// A first launch goes straight into the first level's lesson, without the menu; the screw picked up and put
// down again brings back the first step; moved to the free hole, the lesson is complete and the level ends.
// The next launch opens the menu: finished is in the save.
TEST_F(TutorialScenarioTest, FirstLevelLessonFromAFreshStartToItsEndAndNeverAgain) {
  const std::string data = DataDir("first");
  {
    GameDriver game(data, 540, 960, "", GameDriver::Lessons::NotYet);
    auto* page = UIController::GetPage<UIGame>();
    EXPECT_FALSE(UIController::IsDisplayed<UIMainMenu>()) << "the first launch skips the menu";
    ASSERT_TRUE(UIController::IsDisplayed(page));
    ASSERT_TRUE(game.StepUntil([] { return FirstLevel() != nullptr && FirstLevel()->Screw() != nullptr; }, 120));
    Brindle::FirstLevelTutorial* lesson = FirstLevel();
    EXPECT_EQ(LevelController::DisplayedLevelIndex(), 0);
    EXPECT_TRUE(lesson->IsActive());
    EXPECT_FALSE(page->pauseButton->GetGameObject().ActiveSelf()) << "tutorial mode: no pause button";
    EXPECT_FALSE(page->replayButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(page->levelNumberText->GetGameObject().ActiveSelf());
    for (Brindle::PUUIBehavior* button : page->PowerUpsUIController()->UIBehaviors()) {
      EXPECT_FALSE(button->GetGameObject().ActiveSelf()) << "tutorial mode: no power-up buttons";
    }

    ScrewBehavior* screw = lesson->Screw();
    const Kiln::Vector3 from = lesson->StartHole()->Position();
    const Kiln::Vector3 to = lesson->TargetHole()->Position();
    ExpectStep(game, "unscrew", "to unscrew!", from);
    EXPECT_EQ(lesson->Progress(), Brindle::FirstLevelTutorial::StepUnscrew);

    game.TapWorld(screw->Position());
    ASSERT_EQ(ScrewBehavior::SelectedScrew(), screw);
    ExpectStep(game, "place", "to place screw!", to);
    EXPECT_EQ(lesson->Progress(), Brindle::FirstLevelTutorial::StepPlace);
    EXPECT_GT(UIController::GetPage<UIGame>()->GetMessageBox()->rect->ScreenRect().y + 1.0f, 0.0f);

    game.TapWorld(screw->Position());  // put down again
    ASSERT_EQ(ScrewBehavior::SelectedScrew(), nullptr);
    ExpectStep(game, "unscrew-again", "to unscrew!", from);

    game.TapWorld(screw->Position());
    game.TapWorld(to);
    ASSERT_TRUE(game.StepUntil([&] { return lesson->IsFinished(); }, 60));
    EXPECT_FALSE(lesson->IsActive());
    EXPECT_FALSE(page->GetMessageBox()->IsShown());
    EXPECT_FALSE(TutorialController::Overlay()->IsHandShown());
    auto* complete = UIController::GetPage<UIComplete>();
    ASSERT_TRUE(game.StepUntil([&] { return UIController::IsDisplayed(complete); }, 600)) << "the single plank falls: level 1 done";
  }
  const std::string dump = GameDriver::SaveDump(data);
  EXPECT_NE(dump.find("TUTORIAL:FirstLevel {\"isActive\":false,\"isFinished\":true"), std::string::npos) << dump;
  {
    GameDriver game(data, 540, 960, "", GameDriver::Lessons::NotYet);
    EXPECT_TRUE(UIController::IsDisplayed<UIMainMenu>()) << "a finished lesson is not shown again";
    EXPECT_FALSE(GameController::IsGameActive());
    EXPECT_TRUE(FirstLevel()->IsFinished());
  }
}

// Each step of the lesson as a player sees it on a small phone, a tall phone and a tablet.
TEST_F(TutorialScenarioTest, FirstLevelStepsAreLegibleAndClearOfTheirTargetsAtEverySize) {
  struct Size { int w, h; };
  for (const Size size : {Size{540, 960}, Size{1080, 2400}, Size{1536, 2048}}) {
    const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h);
    SCOPED_TRACE(name);
    GameDriver game(DataDir(name), size.w, size.h, "", GameDriver::Lessons::NotYet);
    ASSERT_TRUE(game.StepUntil([] { return FirstLevel() != nullptr && FirstLevel()->Screw() != nullptr; }, 120));
    Brindle::FirstLevelTutorial* lesson = FirstLevel();
    ExpectStep(game, name + "-unscrew", "to unscrew!", lesson->StartHole()->Position());
    game.TapWorld(lesson->Screw()->Position());
    ExpectStep(game, name + "-place", "to place screw!", lesson->TargetHole()->Position());
  }
}

// A pause during the lesson leaves it as it was. Leaving the level half-way (back, then quit from the pause
// page) stops the lesson without finishing it: hand and message go, and the next first launch plays it again.
TEST_F(TutorialScenarioTest, FirstLevelLessonLeftHalfWayComesBackAtTheNextLaunch) {
  const std::string data = DataDir("left");
  {
    GameDriver game(data, 540, 960, "", GameDriver::Lessons::NotYet);
    ASSERT_TRUE(game.StepUntil([] { return FirstLevel() != nullptr && FirstLevel()->Screw() != nullptr; }, 120));
    game.TapWorld(FirstLevel()->Screw()->Position());
    // A pause in between changes nothing: the lesson is where it was.
    game.Back();
    auto* pause = UIController::GetPage<UIPause>();
    ASSERT_TRUE(game.StepUntil([&] { return UIController::IsDisplayed(pause); }, 60));
    game.Step(30);
    ASSERT_TRUE(game.TapWhenReachable(pause->continueButton.Get()));
    ASSERT_TRUE(game.StepUntil([&] { return !UIController::IsDisplayed(pause); }, 60));
    game.Step(30);
    EXPECT_NE(UIController::GetPage<UIGame>()->GetMessageBox()->Text().find("to place screw!"), std::string::npos);
    EXPECT_TRUE(UIController::GetPage<UIGame>()->GetMessageBox()->IsShown());
    EXPECT_TRUE(TutorialController::Overlay()->IsHandShown());
    EXPECT_FALSE(UIController::GetPage<UIGame>()->pauseButton->GetGameObject().ActiveSelf()) << "still in tutorial mode";
    ASSERT_TRUE(game.QuitLevel());
    EXPECT_FALSE(FirstLevel()->IsFinished());
    EXPECT_FALSE(UIController::GetPage<UIGame>()->GetMessageBox()->IsShown());
    EXPECT_FALSE(TutorialController::Overlay()->IsHandShown());
  }
  {
    GameDriver game(data, 540, 960, "", GameDriver::Lessons::NotYet);
    EXPECT_FALSE(UIController::IsDisplayed<UIMainMenu>());
    EXPECT_TRUE(game.StepUntil([] { return FirstLevel() != nullptr && FirstLevel()->Screw() != nullptr; }, 120));
  }
}

// Without the first-level lesson the first launch opens the menu: with the game's tutorial switch off, and
// when its authored entry is refused (one line naming the field; the game goes on).
TEST_F(TutorialScenarioTest, FirstLaunchOpensTheMenuWithoutALesson) {
  struct Case {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* logged;
  };
  const Case cases[] = {
      {"switch off", "game/game_settings.json", "\"showTutorial\": true", "\"showTutorial\": false", nullptr},
      {"bad field", "game/tutorials.json", "\"fontSize\": 52,\n   \"firstMessageBelow\"", "\"fontSize\": -3,\n   \"firstMessageBelow\"",
       "game/tutorials.json: tutorials[0].fontSize: must be above 0; the game goes on without that tutorial"},
      {"unknown type", "game/tutorials.json", "\"FirstLevelTutorial\"", "\"FirstLevelTutorail\"",
       "game/tutorials.json: tutorials[0].type: unknown tutorial \"FirstLevelTutorail\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kiln::Application::SetAssetsPath(EditedAssets(c.file, c.from, c.to));
    Kiln::LogCapture log;
    GameDriver game(DataDir(c.name), 540, 960, "", GameDriver::Lessons::NotYet);
    EXPECT_TRUE(UIController::IsDisplayed<UIMainMenu>());
    EXPECT_FALSE(GameController::IsGameActive());
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.ContainsFragment(Kiln::LogLevel::Error, c.logged));
      EXPECT_EQ(log.Count("[Tutorials]"), 1u) << "one line for the one refused entry";
    }
  }
}

}  // namespace
}  // namespace Velmora
