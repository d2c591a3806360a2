// The four power-up lessons played through the real game by taps, each once: a player reaches the level that
// opens a power-up, closes its announcement, and the lesson lifts the button with the hand on it; the first
// use is free when the count is 0; the three board power-ups are armed, tried on a wrong spot (the button is
// shown again, nothing spent), then applied; the freeze is used at once. Each step is checked on screen, the
// count on disk afterwards, and the lesson is not shown again. A lesson left half-way counts as seen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Render/RenderSystem.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/TutorialOverlay.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardLayers.h"
#include "Game/HoleBehavior.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelData.h"
#include "Game/LevelSave.h"
#include "Game/PlankBehavior.h"
#include "Game/RaycastController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Game/TutorialController.h"
#include "GameDriver.h"
#include "LessonFixture.h"
#include "Progression/PUController.h"
#include "Progression/PUSave.h"
#include "Save/SaveController.h"
#include "UI/Screens/MessageBox.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/PUUIPopups.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "UI/Tutorials/PowerUpTutorial.h"

namespace Velmora {
namespace {

using Brindle::PUType;
using Brindle::TutorialController;
using Brindle::TutorialID;
using Brindle::TutorialOverlay;
using Brindle::UIController;

Brindle::PowerUpTutorial* Lesson(TutorialID id) {
  return dynamic_cast<Brindle::PowerUpTutorial*>(TutorialController::GetTutorial(id));
}

Brindle::PUUIController* Bar() { return UIController::GetPage<UIGame>()->PowerUpsUIController(); }

MessageBox* Box() { return UIController::GetPage<UIGame>()->GetMessageBox(); }

Kiln::Vector3 ToWorld(Kiln::Vector2 screen) { return Kiln::RenderSystem::Current()->Camera().ScreenToWorld(screen); }

int32_t Amount(PUType type) {
  return SaveController::GetSaveObject<Brindle::PUSave>(Brindle::PUSave::SaveName(type))->Amount;
}

// A point where a tap reaches what matches (the front object under it, no screw head there).
bool FindTapPoint(const std::function<bool(IClickableObject*)>& wanted, bool emptyBoard, Kiln::Vector3& out) {
  for (float y = -3.9f; y <= 3.9f; y += 0.3f) {
    for (float x = -2.7f; x <= 2.7f; x += 0.3f) {
      bool onScrew = false;
      for (ScrewBehavior* screw : LevelController::GetStageLoader()->Screws()) {
        if (screw->GetGameObject().ActiveInHierarchy() && screw->HitsHead({x, y, 0.0f})) onScrew = true;
      }
      if (onScrew) continue;
      if (emptyBoard) {
        bool clear = true;
        for (IClickableObject* o : RaycastController::HasOverlapCircle2D({x, y}, 0.7f, BoardLayers::ClickQueryMask)) {
          if (dynamic_cast<PlankBehavior*>(o) != nullptr || dynamic_cast<HoleBehavior*>(o) != nullptr) clear = false;
        }
        if (!clear) continue;
      } else {
        std::vector<IClickableObject*> under = RaycastController::OverlapPoint2D({x, y}, BoardLayers::ClickQueryMask);
        RaycastController::SortByDepth(under);
        if (under.empty() || !wanted(under.front())) continue;
      }
      out = {x, y, 0.0f};
      return true;
    }
  }
  return false;
}

class PowerUpTutorialScenarioTest : public LessonFixture {
 protected:
  void SetUp() override {
    LessonFixture::SetUp();
    // The shipped level timer (the freeze needs one): on, two minutes, far more than any lesson takes. The
    // copy fails the test when the shipped settings say otherwise.
    timedAssets = EditedAssets("game/game_settings.json", "\"gameplayTimer\": {\n  \"enabled\": true,\n  \"value\": 120",
                               "\"gameplayTimer\": {\n  \"enabled\": true,\n  \"value\": 120");
  }
  // A player who has reached level `level` (1-based) and holds `amount` of the power-up; the game then
  // starts at the menu.
  static void ReachedLevel(int level, PUType type, int32_t amount) {
    SaveController::OnSaveLoaded.Add([level, type, amount] {
      auto record = SaveController::GetSaveObject<LevelSave>("level");
      if (record->MaxReachedLevelIndex >= level - 1) return;
      record->MaxReachedLevelIndex = level - 1;
      record->DisplayLevelIndex = level - 1;
      SaveController::GetSaveObject<Brindle::PUSave>(Brindle::PUSave::SaveName(type))->Amount = amount;
    });
  }
  // From the menu into the level, through its announcement: the lesson is on.
  static void StartLevelAndCloseTheAnnouncement(GameDriver& game, Brindle::PowerUpTutorial* lesson) {
    auto* menu = UIController::GetPage<UIMainMenu>();
    ASSERT_TRUE(game.StepUntil([&] { return UIController::IsDisplayed(menu); }, 120));
    ASSERT_TRUE(game.TapWhenReachable(menu->playButton.Get()));
    Brindle::PUUIUnlockPanel* unlock = Bar()->PowerUpUnlockPanel();
    ASSERT_TRUE(game.StepUntil([&] { return unlock->IsOpened(); }, 240)) << "the level announces its power-up";
    EXPECT_FALSE(lesson->IsRunning()) << "the lesson waits for the announcement";
    ASSERT_TRUE(game.TapWhenReachable(unlock->closeButton.Get()));
    ASSERT_TRUE(game.StepUntil([&] { return lesson->IsRunning(); }, 60));
  }

  // A game on the timed assets (a driver's end puts the shipped assets back, as a process end would).
  std::unique_ptr<GameDriver> Start(const std::string& data, int width = 540, int height = 960) {
    Kiln::Application::SetAssetsPath(timedAssets);
    return std::make_unique<GameDriver>(data, width, height, "", GameDriver::Lessons::NotYet);
  }

  std::string timedAssets;
};

// The button step as a player sees it: the screen dimmed except the button and the message, the hand
// pointing down at the button, the message above it, whole and clear of both.
void ExpectButtonStep(GameDriver& game, Brindle::PowerUpTutorial* lesson, const std::string& name, const std::string& fragment) {
  SCOPED_TRACE(name);
  game.Step(30);
  const std::string shot = game.Screenshot(name);
  TutorialOverlay* overlay = TutorialController::Overlay();
  Brindle::PUUIBehavior* button = lesson->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(overlay->IsLayerShown());
  EXPECT_GE(overlay->LiftedCount(), 2u) << "the button and the message above the dimming";
  ASSERT_TRUE(overlay->IsHandShown());
  EXPECT_EQ(overlay->CurrentHandStyle(), TutorialOverlay::HandStyle::PowerUp);
  ASSERT_TRUE(Box()->IsShown());
  EXPECT_NE(Box()->Text().find(fragment), std::string::npos) << Box()->Text();

  const Kiln::RectF buttonRect = button->GetGameObject().GetComponent<Brindle::RectTransform>()->ScreenRect();
  const Kiln::RectF boxRect = Box()->rect->ScreenRect();
  const Kiln::RectF hand = overlay->hand->Rect().ScreenRect();
  const Kiln::Vector2 tip = overlay->FingertipOnScreen();
  const float scale = Box()->rect->RootCanvas()->ScaleFactor();
  EXPECT_NEAR(tip.x, buttonRect.x + buttonRect.w * 0.5f, 2.0f);
  EXPECT_LE(tip.y, buttonRect.y + 2.0f) << "the fingertip stays above the button";
  EXPECT_GE(tip.y, buttonRect.y - (TutorialOverlay::TipGap + TutorialOverlay::TapTravel) * scale - 3.0f) << "and points at it";
  EXPECT_FALSE(GameDriver::Intersects(boxRect, buttonRect)) << "the message covers the button";
  EXPECT_FALSE(GameDriver::Intersects(boxRect, hand)) << "the message covers the hand";
  EXPECT_GE(boxRect.y, 0.0f);
  EXPECT_LE(boxRect.y + boxRect.h, static_cast<float>(Brindle::Screen::Height()));

  // On the picture: the board dimmed, the lifted button in its own colour, the panel and the glove.
  const Kiln::Color face = GameDriver::PixelAt(shot, static_cast<int>(boxRect.x + 12 * scale), static_cast<int>(boxRect.y + boxRect.h * 0.5f));
  EXPECT_TRUE(GameDriver::Near(face, UILayout::Color("messagePanel"))) << shot;
  const Kiln::Color finger = GameDriver::PixelAt(shot, static_cast<int>(hand.x + hand.w * 0.5f), static_cast<int>(hand.y + hand.h * 0.7f));
  EXPECT_TRUE(GameDriver::Near(finger, {1, 1, 1, 1})) << shot << ": no hand";
  const Kiln::Color corner = GameDriver::PixelAt(shot, 4, Brindle::Screen::Height() / 2);
  const Kiln::Color world = UILayout::Color("worldBackground");
  EXPECT_LT(corner.r + corner.g + corner.b, (world.r + world.g + world.b) * 0.7f) << shot << ": the screen is not dimmed";
}

// The board step: the layer is down, the hand gone, the second message above the board and off it.
void ExpectBoardStep(GameDriver& game, const std::string& name, const std::string& fragment) {
  SCOPED_TRACE(name);
  game.Step(30);
  game.Screenshot(name);
  TutorialOverlay* overlay = TutorialController::Overlay();
  EXPECT_FALSE(overlay->IsLayerShown());
  EXPECT_FALSE(overlay->IsHandShown());
  ASSERT_TRUE(Box()->IsShown());
  EXPECT_NE(Box()->Text().find(fragment), std::string::npos) << Box()->Text();
  const Kiln::RectF boxRect = Box()->rect->ScreenRect();
  const Kiln::Vector2 boardTop = Kiln::RenderSystem::Current()->Camera().WorldToScreen(
      {0.0f, GameController::Data().boardData->boardSize.y * 0.5f, 0.0f});
  EXPECT_LE(boxRect.y + boxRect.h, boardTop.y + 1.0f) << "the message covers the board";
  EXPECT_GE(boxRect.y, 0.0f);
  const Brindle::Text* level = UIController::GetPage<UIGame>()->levelNumberText.Get();
  ASSERT_TRUE(level->GetGameObject().ActiveInHierarchy());
  EXPECT_FALSE(GameDriver::Intersects(boxRect, level->Rect().ScreenRect())) << "the message covers the level number";
}

struct Case {
  const char* name;
  PUType type;
  TutorialID id;
  int level;
  int32_t amountBefore;
  const char* firstMessage;
  const char* secondMessage;
};

TEST_F(PowerUpTutorialScenarioTest, EachLessonOnceByTaps) {
  const Case cases[] = {
      {"remove plank", PUType::DestroyPlank, TutorialID::PURemovePlank, 2, 1, "a plank from the board", "on plank to remove it!"},
      {"extra hole", PUType::AddExtraHole, TutorialID::PUExtraHole, 4, 1, "a new hole in the board", "to add a hole!"},
      {"remove screw", PUType::RemoveScrew, TutorialID::PURemoveScrew, 6, 0, "a screw.", "on the screw to remove it!"},
      {"timer", PUType::Timer, TutorialID::PUTimer, 8, 2, "freeze the timer.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = DataDir(c.name);
    ReachedLevel(c.level, c.type, c.amountBefore);
    {
      std::unique_ptr<GameDriver> driver = Start(data);
      GameDriver& game = *driver;
      Brindle::PowerUpTutorial* lesson = Lesson(c.id);
      ASSERT_NE(lesson, nullptr);
      ASSERT_FALSE(lesson->IsFinished());
      StartLevelAndCloseTheAnnouncement(game, lesson);
      if (HasFatalFailure()) return;
      const int32_t start = c.amountBefore > 0 ? c.amountBefore : 1;
      EXPECT_EQ(Amount(c.type), start) << "a first use is free";
      Brindle::PUUIBehavior* button = lesson->Button();
      ExpectButtonStep(game, lesson, std::string(c.name) + "-button", c.firstMessage);
      const float timeLeft = LevelController::Timer().CurrentTime();
      // The count as the use leaves it (a level it clears then pays its power-up reward on top).
      int32_t amountAtUse = -1;
      int32_t reward = 0;
      Brindle::PUController::Used().Add([&](PUType type) {
        if (type != c.type) return;
        amountAtUse = Amount(type);
        if (GameController::IsGameActive()) return;
        for (const PUPriceData& r : LevelController::Level()->powerUpsReward) {
          if (r.type == static_cast<int>(c.type)) reward += r.amount;
        }
      });

      if (c.secondMessage == nullptr) {
        // The freeze is used by its press: the lesson ends there.
        ASSERT_TRUE(game.Tap(button->button.Get()));
      } else {
        game.Step(60);
        EXPECT_EQ(LevelController::Timer().CurrentTime(), timeLeft) << "the clock stands still during the lesson";
        // Armed, then a tap where it cannot act: nothing spent, the button again.
        ASSERT_TRUE(game.Tap(button->button.Get()));
        EXPECT_EQ(lesson->Progress(), Brindle::PowerUpTutorial::StepBoard);
        ExpectBoardStep(game, std::string(c.name) + "-board", c.secondMessage);
        Kiln::Vector3 wrong;
        const bool emptyIsWrong = c.type != PUType::AddExtraHole;
        if (emptyIsWrong) {
          ASSERT_TRUE(FindTapPoint(nullptr, true, wrong));
        } else {
          wrong = LevelController::GetStageLoader()->Screws().front()->Position();
        }
        game.TapWorld(wrong);
        game.Step(5);
        EXPECT_FALSE(lesson->IsFinished());
        EXPECT_EQ(Amount(c.type), start) << "nothing is spent on a wrong target";
        EXPECT_TRUE(TutorialController::Overlay()->IsLayerShown()) << "the button is shown again";
        EXPECT_EQ(lesson->Progress(), Brindle::PowerUpTutorial::StepButton);

        // Armed again and applied to a right target.
        ASSERT_TRUE(game.Tap(button->button.Get()));
        Kiln::Vector3 right;
        if (c.type == PUType::DestroyPlank) {
          ASSERT_TRUE(FindTapPoint([](IClickableObject* o) { return dynamic_cast<PlankBehavior*>(o) != nullptr; }, false, right));
        } else if (c.type == PUType::AddExtraHole) {
          ASSERT_TRUE(FindTapPoint(nullptr, true, right));
        } else {
          right = LevelController::GetStageLoader()->Screws().front()->Position();
        }
        game.TapWorld(right);
      }
      ASSERT_TRUE(game.StepUntil([&] { return lesson->IsFinished(); }, 120)) << "the use completes the lesson";
      EXPECT_EQ(amountAtUse, start - 1 + reward) << "the use is paid with one";
      EXPECT_FALSE(lesson->IsActive());
      EXPECT_FALSE(Box()->IsShown());
      EXPECT_FALSE(TutorialController::Overlay()->IsHandShown());
      EXPECT_FALSE(TutorialController::Overlay()->IsLayerShown());
      if (c.secondMessage != nullptr && GameController::IsGameActive()) {
        game.Step(90);
        EXPECT_LT(LevelController::Timer().CurrentTime(), timeLeft) << "the clock goes on after the lesson";
        EXPECT_TRUE(UIController::GetPage<UIGame>()->GameplayTimer()->GetGameObject().ActiveSelf());
      }
      if (GameController::IsGameActive()) ASSERT_TRUE(game.QuitLevel());  // a plank removed may have cleared it
    }
    const std::string dump = GameDriver::SaveDump(data);
    EXPECT_NE(dump.find("TUTORIAL:" + Brindle::TutorialIDName(c.id) + " {\"isActive\":false,\"isFinished\":true"), std::string::npos) << dump;
    // A new start: the lesson does not come back, even in the same level again.
    {
      std::unique_ptr<GameDriver> driver = Start(data);
      GameDriver& game = *driver;
      EXPECT_TRUE(Lesson(c.id)->IsFinished());
      auto* menu = UIController::GetPage<UIMainMenu>();
      ASSERT_TRUE(game.TapWhenReachable(menu->playButton.Get()));
      game.Step(60);
      EXPECT_FALSE(Lesson(c.id)->IsRunning());
      EXPECT_FALSE(TutorialController::Overlay()->IsLayerShown());
    }
  }
}

// The steps as a player sees them on a tall phone and a tablet: a board power-up's button and board steps, and
// the freeze's button step.
TEST_F(PowerUpTutorialScenarioTest, LessonStepsFitAtPhoneAndTabletSizes) {
  struct Size { int w, h; };
  for (const Size size : {Size{1080, 2400}, Size{1536, 2048}}) {
    const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h);
    SCOPED_TRACE(name);
    {
      // The extra hole's board message has two lines, the tallest to fit between the level number and the board.
      ReachedLevel(4, PUType::AddExtraHole, 1);
      std::unique_ptr<GameDriver> driver = Start(DataDir(name + "-hole"), size.w, size.h);
      Brindle::PowerUpTutorial* lesson = Lesson(TutorialID::PUExtraHole);
      StartLevelAndCloseTheAnnouncement(*driver, lesson);
      if (HasFatalFailure()) return;
      ExpectButtonStep(*driver, lesson, name + "-hole-button", "a new hole in the board");
      ASSERT_TRUE(driver->Tap(lesson->Button()->button.Get()));
      ExpectBoardStep(*driver, name + "-hole-board", "to add a hole!");
    }
    {
      ReachedLevel(8, PUType::Timer, 1);
      std::unique_ptr<GameDriver> driver = Start(DataDir(name + "-timer"), size.w, size.h);
      Brindle::PowerUpTutorial* lesson = Lesson(TutorialID::PUTimer);
      StartLevelAndCloseTheAnnouncement(*driver, lesson);
      if (HasFatalFailure()) return;
      ExpectButtonStep(*driver, lesson, name + "-timer-button", "freeze the timer.");
    }
  }
}

// Two power-ups opened by one level: the announcement's two pages, then the first one's lesson, and the second
// one's lesson once the first is done.
TEST_F(PowerUpTutorialScenarioTest, PowerUpsOpenedTogetherGetTheirLessonsOneAfterAnother) {
  const std::string assets = EditedAssets("progression/powerups.json", "\"requiredLevel\": 2,", "\"requiredLevel\": 4,");
  ReachedLevel(4, PUType::DestroyPlank, 1);
  Kiln::Application::SetAssetsPath(assets);
  GameDriver game(DataDir("together"), 540, 960, "", GameDriver::Lessons::NotYet);
  Brindle::PowerUpTutorial* plank = Lesson(TutorialID::PURemovePlank);
  Brindle::PowerUpTutorial* hole = Lesson(TutorialID::PUExtraHole);
  auto* menu = UIController::GetPage<UIMainMenu>();
  ASSERT_TRUE(game.TapWhenReachable(menu->playButton.Get()));
  Brindle::PUUIUnlockPanel* unlock = Bar()->PowerUpUnlockPanel();
  ASSERT_TRUE(game.StepUntil([&] { return unlock->IsOpened(); }, 240));
  ASSERT_EQ(unlock->PageCount(), 2);
  ASSERT_TRUE(game.TapWhenReachable(unlock->closeButton.Get()));
  game.Step(20);
  ASSERT_TRUE(game.TapWhenReachable(unlock->closeButton.Get()));
  ASSERT_TRUE(game.StepUntil([&] { return plank->IsRunning(); }, 60));
  EXPECT_FALSE(hole->IsRunning()) << "one lesson at a time";
  EXPECT_EQ(Brindle::PowerUpTutorial::WaitingCount(), 1u);

  game.Step(30);
  ASSERT_TRUE(game.Tap(plank->Button()->button.Get()));
  Kiln::Vector3 onPlank;
  ASSERT_TRUE(FindTapPoint([](IClickableObject* o) { return dynamic_cast<PlankBehavior*>(o) != nullptr; }, false, onPlank));
  game.TapWorld(onPlank);
  ASSERT_TRUE(game.StepUntil([&] { return plank->IsFinished(); }, 60));
  ASSERT_TRUE(GameController::IsGameActive()) << "level 4 has a second plank";
  EXPECT_TRUE(hole->IsRunning()) << "the second lesson follows";
  ExpectButtonStep(game, hole, "together-hole-button", "a new hole in the board");
}

// Leaving the level while the lesson waits for its button: the lesson counts as seen, the layer and the hand
// go, and the power-up keeps its free use.
TEST_F(PowerUpTutorialScenarioTest, ALessonLeftHalfWayIsNotShownAgain) {
  const std::string data = DataDir("left");
  ReachedLevel(2, PUType::DestroyPlank, 0);
  {
    std::unique_ptr<GameDriver> driver = Start(data);
    GameDriver& game = *driver;
    Brindle::PowerUpTutorial* lesson = Lesson(TutorialID::PURemovePlank);
    StartLevelAndCloseTheAnnouncement(game, lesson);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game.QuitLevel());
    EXPECT_TRUE(lesson->IsFinished());
    EXPECT_FALSE(lesson->IsRunning());
    EXPECT_FALSE(TutorialController::Overlay()->IsLayerShown());
    EXPECT_FALSE(TutorialController::Overlay()->IsHandShown());
    EXPECT_FALSE(Box()->IsShown());
    EXPECT_EQ(Amount(PUType::DestroyPlank), 1);
  }
  {
    std::unique_ptr<GameDriver> driver = Start(data);
    EXPECT_TRUE(Lesson(TutorialID::PURemovePlank)->IsFinished());
  }
}

}  // namespace
}  // namespace Velmora
