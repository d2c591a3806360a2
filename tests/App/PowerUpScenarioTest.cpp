#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/ParticlesController.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/GameController.h"
#include "Game/HoleBehavior.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Game/PowerUps/PUBehavior.h"
#include "GameDriver.h"
#include "Progression/CurrencyController.h"
#include "Progression/PUController.h"
#include "Progression/PUSettings.h"
#include "Progression/PUTimer.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/PUUIPopups.h"
#include "UI/Screens/PURewardPanel.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIComplete.h"
#include "UI/Screens/UIPause.h"

namespace Velmora {
namespace {

using Brindle::PUController;
using Brindle::PUType;
using Brindle::PUUIBehavior;
using Brindle::UIController;

// A board made for these scenarios: two planks, each held by two screws, and two free holes between them.
// Open board lies at (0, 0); the holes at (±1.35, 0).
constexpr const char* Levels = R"({"levels": [
 {"stages": [{"holePositions": [
    {"position": [-1.35, 1.8, 0], "hasScrew": true}, {"position": [1.35, 1.8, 0], "hasScrew": true},
    {"position": [-1.35, -1.8, 0], "hasScrew": true}, {"position": [1.35, -1.8, 0], "hasScrew": true},
    {"position": [-1.35, 0, 0], "hasScrew": false}, {"position": [1.35, 0, 0], "hasScrew": false}],
  "planksData": [
    {"plankType": 3, "plankLayer": 0, "position": [0, 1.8, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
     "screwsPositions": [[-1.35, 0, 0], [1.35, 0, 0]]},
    {"plankType": 3, "plankLayer": 1, "position": [0, -1.8, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
     "screwsPositions": [[-1.35, 0, 0], [1.35, 0, 0]]}]}], "useInRandomizer": false,
  "powerUpsReward": [{"type": 0, "amount": 2}, {"type": 2, "amount": 1}]},
 {"stages": [{"holePositions": [{"position": [0, 1.5, 0], "hasScrew": false}, {"position": [0, -0.3, 0], "hasScrew": true}],
  "planksData": [{"plankType": 2, "plankLayer": 0, "position": [0, -1.2, 0], "rotation": [0, 0, 90], "scale": [1, 1, 1],
     "screwsPositions": [[0.9, 0, 0]]}]}], "useInRandomizer": false}
]})";

const Kiln::Vector3 OpenBoard{0.0f, 0.0f, 0.0f};
const Kiln::Vector3 FreeHole{1.35f, 0.0f, 0.0f};
const Kiln::Vector3 TopLeftScrew{-1.35f, 1.8f, 0.0f};
const Kiln::Vector3 BottomLeftScrew{-1.35f, -1.8f, 0.0f};
const Kiln::Vector3 TopRightScrew{1.35f, 1.8f, 0.0f};
const Kiln::Vector3 BottomPlank{0.0f, -1.8f, 0.0f};

// The four power-ups with the levels they open at (0: from the start) and an optional broken field.
std::string PowerUps(int plankLevel, int holeLevel, int screwLevel, int timerDefault, const std::string& timerExtra = "") {
  auto entry = [](const char* type, const char* icon, int level, int defaultAmount, int price, const std::string& extra) {
    return std::string("{\"type\":\"") + type + "\",\"behaviorPrefab\":\"PU" + (std::string(type) == "AddExtraHole" ? "ExtraHole" : type) +
           "Behavior\",\"icon\":\"" + icon + "\",\"defaultAmount\":" + std::to_string(defaultAmount) +
           ",\"requiredLevel\":" + std::to_string(level) + ",\"price\":" + std::to_string(price) +
           ",\"purchaseAmount\":3,\"description\":\"What " + type + " does.\",\"floatingMessage\":\"" + type + "!\"" + extra + "}";
  };
  return "{\"powerUps\":[" + entry("DestroyPlank", "pu_destroy_plank", plankLevel, 1, 150, "") + "," +
         entry("AddExtraHole", "pu_extra_hole", holeLevel, 1, 100, "") + "," +
         entry("RemoveScrew", "pu_remove_screw", screwLevel, 1, 120, "") + "," +
         entry("Timer", "pu_timer", 0, timerDefault, 90, ",\"visualiseActiveState\":true" + timerExtra) + "]}";
}

// Sets the game settings' level timer: on with that many seconds, or off (seconds 0).
void SetLevelTimer(const std::filesystem::path& file, int seconds) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const size_t at = s.find("\"gameplayTimer\"");
  const size_t end = at == std::string::npos ? at : s.find('}', at);
  ASSERT_NE(end, std::string::npos) << file << " has no gameplayTimer";
  s.replace(at, end + 1 - at, "\"gameplayTimer\": {\"enabled\": " + std::string(seconds > 0 ? "true" : "false") +
                                  ", \"value\": " + std::to_string(seconds > 0 ? seconds : 120) + "}");
  std::ofstream(file, std::ios::trunc) << s;
}

class PowerUpScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own, whatever else runs on the machine with the same process id.
    std::string pattern = (std::filesystem::temp_directory_path() /
                           (std::string("velmora-powerups-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-XXXXXX"))
                              .string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    root = pattern;
    std::filesystem::create_directories(root / "data");
    shippedAssets = Kiln::Application::AssetsPath();
  }
  void TearDown() override {
    Kiln::Application::SetAssetsPath(shippedAssets);
    // VELMORA_KEEP_SHOTS keeps the run's screenshots for a person to look at.
    if (std::getenv("VELMORA_KEEP_SHOTS") == nullptr) std::filesystem::remove_all(root);
  }
  // The shipped assets with the scenario board, these power-ups and a level timer of timerSeconds (0: none).
  void UseAssets(const std::string& powerUps, int timerSeconds = 0) {
    const std::filesystem::path assets = root / "assets";
    std::filesystem::remove_all(assets);
    std::filesystem::copy(shippedAssets, assets, std::filesystem::copy_options::recursive);
    std::ofstream(assets / "game" / "levels.json", std::ios::trunc) << Levels;
    std::ofstream(assets / "progression" / "powerups.json", std::ios::trunc) << powerUps;
    SetLevelTimer(assets / "game" / "game_settings.json", timerSeconds);
    assetsDir = assets.string();
  }
  // A game on dataDir over the scenario's assets (a driver's end resets the assets path with every other
  // process-wide setting, so each launch sets it again).
  std::unique_ptr<GameDriver> Launch(const std::string& dataDir, int width = 540, int height = 960) {
    Kiln::Application::SetAssetsPath(assetsDir);
    return std::make_unique<GameDriver>(dataDir, width, height);
  }
  std::string DataDir(const std::string& name = "data") const {
    std::filesystem::create_directories(root / name);
    return (root / name).string();
  }
  std::filesystem::path root;
  std::string shippedAssets;
  std::string assetsDir;
};

Brindle::PUUIController* Bar() { return UIController::GetPage<UIGame>()->PowerUpsUIController(); }
PUUIBehavior* Button(PUType type) { return Bar()->GetPanel(type); }
int Count(PUType type) { return PUController::GetPowerUpBehavior(type)->Settings().Amount(); }

// Taps the main menu's play button and waits for the level to be on the board with its taps let through.
void StartLevel(GameDriver& game) {
  auto* menu = UIController::GetPage<UIMainMenu>();
  ASSERT_TRUE(UIController::IsDisplayed(menu));
  ASSERT_TRUE(game.TapWhenReachable(menu->playButton.Get()));
  ASSERT_TRUE(game.StepUntil([] {
    StageLoader* loader = LevelController::GetStageLoader();
    return GameController::IsGameActive() && loader != nullptr && loader->StageLoaded() && !loader->IsPhysicsPaused();
  }, 240));
  // Buttons scale in; screws come in after the planks.
  game.Step(40);
}

ScrewBehavior* ScrewAt(Kiln::Vector3 at) {
  for (ScrewBehavior* screw : LevelController::GetStageLoader()->Screws()) {
    const Kiln::Vector3 p = screw->Position();
    if (screw->GetGameObject().ActiveInHierarchy() && std::hypot(p.x - at.x, p.y - at.y) < 0.2f) return screw;
  }
  return nullptr;
}

BaseHoleBehavior* BoardHoleOf(const ScrewBehavior& screw) {
  for (HoleBehavior* h : screw.ConnectedHoles()) {
    if (auto* base = dynamic_cast<BaseHoleBehavior*>(h)) return base;
  }
  return nullptr;
}

// Arms a power-up through its button and checks that it is the armed one.
void Arm(GameDriver& game, PUType type) {
  ASSERT_TRUE(game.TapWhenReachable(Button(type)->button.Get()));
  ASSERT_NE(PUController::SelectedPU(), nullptr);
  ASSERT_EQ(PUController::SelectedPU()->Settings().Type(), type);
}

std::string Record(const std::string& dir, PUType type) {
  return GameDriver::SaveContainer(dir, "powerUp_" + Brindle::PUTypeName(type));
}

std::string RecordText(int amount, bool unlocked) {
  return "{\"Amount\":" + std::to_string(amount) + ",\"IsUnlocked\":" + (unlocked ? "true" : "false") + "}";
}

// Each power-up bought, armed and applied by taps to a wrong target (nothing spent, the selection ends) and
// to a right one; the counts reach the save and come back after a restart; buying with too few coins opens
// the store over the purchase pop-up.
TEST_F(PowerUpScenarioTest, EachPowerUpIsBoughtArmedAndAppliedByTapsAndItsCountSurvivesARestart) {
  UseAssets(PowerUps(0, 0, 0, 1));
  const std::string data = DataDir();
  int coins = 0;
  {
    auto driver = Launch(data);
    GameDriver& game = *driver;
    StartLevel(game);
    coins = CurrencyController::Get(CurrencyType::Coins);
    StageLoader* loader = LevelController::GetStageLoader();
    EXPECT_FALSE(Button(PUType::Timer)->IsActive()) << "no level timer in this game: no freeze button";
    EXPECT_FALSE(Button(PUType::Timer)->GetGameObject().ActiveSelf());
    for (PUType type : {PUType::DestroyPlank, PUType::AddExtraHole, PUType::RemoveScrew}) {
      SCOPED_TRACE(Brindle::PUTypeName(type));
      EXPECT_TRUE(Button(type)->IsActive());
      EXPECT_FALSE(Button(type)->IsLocked());
      EXPECT_EQ(Button(type)->amountText->text, "1");
      EXPECT_FALSE(Button(type)->buyMarker->ActiveSelf());
    }

    // Extra hole: a screw is no place for it, nor a spot 0.3 from a hole; open board takes a new hole.
    const size_t holes = loader->BaseHoles().size();
    Arm(game, PUType::AddExtraHole);
    EXPECT_TRUE(Button(PUType::AddExtraHole)->selectionOutline->ActiveSelf());
    game.TapWorld(TopLeftScrew);
    EXPECT_EQ(PUController::SelectedPU(), nullptr) << "a wrong target ends the selection";
    EXPECT_EQ(ScrewBehavior::SelectedScrew(), nullptr) << "the tap went to the power-up, not to the screw";
    EXPECT_EQ(Count(PUType::AddExtraHole), 1);
    Arm(game, PUType::AddExtraHole);
    game.TapWorld({FreeHole.x - 0.3f, FreeHole.y, 0.0f});
    EXPECT_EQ(PUController::SelectedPU(), nullptr);
    EXPECT_EQ(loader->BaseHoles().size(), holes);
    EXPECT_EQ(Count(PUType::AddExtraHole), 1);
    // Just off the top plank's lower edge: open board under the finger, but the plank lies within 0.4.
    Kiln::Vector3 offPlank{0.0f, 1.8f, 0.0f};
    while (offPlank.y > 0.5f && Kiln::Physics2D::OverlapPoint({offPlank.x, offPlank.y}).size() > 1) offPlank.y -= 0.02f;
    ASSERT_GT(offPlank.y, 0.5f);
    Arm(game, PUType::AddExtraHole);
    game.TapWorld(offPlank);
    EXPECT_EQ(PUController::SelectedPU(), nullptr);
    EXPECT_EQ(loader->BaseHoles().size(), holes) << "too close to the plank";
    EXPECT_EQ(Count(PUType::AddExtraHole), 1);
    Arm(game, PUType::AddExtraHole);
    game.TapWorld(OpenBoard);
    ASSERT_EQ(loader->BaseHoles().size(), holes + 1);
    BaseHoleBehavior* drilled = loader->BaseHoles().back();
    EXPECT_NEAR(drilled->Position().x, OpenBoard.x, 1e-4f);
    EXPECT_NEAR(drilled->Position().y, OpenBoard.y, 1e-4f);
    EXPECT_FALSE(drilled->IsActive()) << "the new hole is empty";
    EXPECT_EQ(Count(PUType::AddExtraHole), 0);
    game.Step(2);
    EXPECT_TRUE(Button(PUType::AddExtraHole)->buyMarker->ActiveSelf()) << "count 0 shows the buy marker";
    EXPECT_FALSE(Button(PUType::AddExtraHole)->amountGroup->ActiveSelf());
    EXPECT_EQ(Record(data, PUType::AddExtraHole), "");  // not saved yet: the save follows the save's own rhythm

    // Count 0: the press opens the purchase pop-up; the buy button sells a pack and closes it.
    ASSERT_TRUE(game.TapWhenReachable(Button(PUType::AddExtraHole)->button.Get()));
    Brindle::PUUIPurchasePanel* purchase = Bar()->PowerUpPurchasePanel();
    ASSERT_TRUE(purchase->IsOpened());
    EXPECT_EQ(PUController::SelectedPU(), nullptr);
    EXPECT_EQ(purchase->priceText->text, "100");
    EXPECT_EQ(purchase->amountText->text, "x3");
    EXPECT_EQ(purchase->descriptionText->text, "What AddExtraHole does.");
    game.Step(10);
    const std::string shot = game.Screenshot("purchase");
    const Kiln::Vector2 face = GameDriver::FacePoint(purchase->purchaseButton.Get());
    EXPECT_TRUE(GameDriver::Near(GameDriver::PixelAt(shot, static_cast<int>(face.x), static_cast<int>(face.y)), UILayout::Color("green")))
        << shot << ": the buy button is on screen";
    ASSERT_TRUE(game.TapWhenReachable(purchase->purchaseButton.Get()));
    EXPECT_FALSE(purchase->IsOpened());
    EXPECT_EQ(Count(PUType::AddExtraHole), 3);
    EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), coins - 100);
    coins -= 100;

    // The new hole takes a screw like any other.
    ScrewBehavior* moving = ScrewAt(TopLeftScrew);
    ASSERT_NE(moving, nullptr);
    game.TapWorld(moving->Position());
    ASSERT_EQ(ScrewBehavior::SelectedScrew(), moving);
    game.TapWorld(drilled->Position());
    ASSERT_TRUE(game.StepUntil([&] { return BoardHoleOf(*moving) == drilled && !moving->IsMoving(); }, 120));
    EXPECT_TRUE(drilled->IsActive());

    // Remove screw: every screw glows while it is armed; the board is the wrong target.
    Arm(game, PUType::RemoveScrew);
    int glowing = 0;
    for (ScrewBehavior* screw : loader->Screws()) glowing += screw->GetGameObject().ActiveInHierarchy() && screw->IsHighlighted();
    EXPECT_EQ(glowing, 4);
    game.TapWorld(FreeHole);
    EXPECT_EQ(PUController::SelectedPU(), nullptr);
    for (ScrewBehavior* screw : loader->Screws()) EXPECT_FALSE(screw->IsHighlighted());
    EXPECT_EQ(Count(PUType::RemoveScrew), 1);
    // A second press of the armed button disarms it and the glow goes too.
    Arm(game, PUType::RemoveScrew);
    ASSERT_TRUE(game.TapWhenReachable(Button(PUType::RemoveScrew)->button.Get()));
    EXPECT_EQ(PUController::SelectedPU(), nullptr);
    for (ScrewBehavior* screw : loader->Screws()) EXPECT_FALSE(screw->IsHighlighted());
    Arm(game, PUType::RemoveScrew);
    ScrewBehavior* removed = ScrewAt(BottomLeftScrew);
    ASSERT_NE(removed, nullptr);
    game.TapWorld(removed->Position());
    EXPECT_EQ(Count(PUType::RemoveScrew), 0);
    ASSERT_TRUE(game.StepUntil([&] { return !removed->GetGameObject().ActiveInHierarchy(); }, 240))
        << "the screw leaves when its removal animation ends";

    // Destroy plank: a screw is refused; the plank goes and counts for the stage.
    Arm(game, PUType::DestroyPlank);
    game.TapWorld(TopRightScrew);
    EXPECT_EQ(PUController::SelectedPU(), nullptr);
    EXPECT_EQ(Count(PUType::DestroyPlank), 1);
    const int destroyed = LevelController::DestroyedPlanksCounter();
    Arm(game, PUType::DestroyPlank);
    game.TapWorld(BottomPlank);
    EXPECT_EQ(Count(PUType::DestroyPlank), 0);
    EXPECT_EQ(LevelController::DestroyedPlanksCounter(), destroyed + 1);
    EXPECT_GT(Brindle::ParticlesController::PlayingCount(), 0u) << "the splinters fly";
    EXPECT_EQ(Bar()->floatingText->text, "DestroyPlank!") << "the message floats above the bar";
    EXPECT_TRUE(Bar()->floatingText->GetGameObject().ActiveSelf());

    coins = CurrencyController::Get(CurrencyType::Coins);
  }
  EXPECT_EQ(Record(data, PUType::DestroyPlank), RecordText(0, false));
  EXPECT_EQ(Record(data, PUType::AddExtraHole), RecordText(3, false));
  EXPECT_EQ(Record(data, PUType::RemoveScrew), RecordText(0, false));
  EXPECT_EQ(Record(data, PUType::Timer), RecordText(1, false));

  {
    auto driver = Launch(data);
    GameDriver& game = *driver;
    EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), coins);
    StartLevel(game);
    EXPECT_EQ(Count(PUType::AddExtraHole), 3);
    EXPECT_EQ(Button(PUType::AddExtraHole)->amountText->text, "3");
    EXPECT_TRUE(Button(PUType::DestroyPlank)->buyMarker->ActiveSelf());
    // Buy remove-screw packs while the coins last; then the store opens over the pop-up, which stays.
    Brindle::PUUIPurchasePanel* purchase = Bar()->PowerUpPurchasePanel();
    int bought = 0;
    while (CurrencyController::Get(CurrencyType::Coins) >= 120 && bought < 10) {
      ASSERT_TRUE(game.TapWhenReachable(Button(PUType::RemoveScrew)->button.Get()));
      ASSERT_TRUE(purchase->IsOpened());
      const int before = CurrencyController::Get(CurrencyType::Coins);
      ASSERT_TRUE(game.TapWhenReachable(purchase->purchaseButton.Get()));
      EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), before - 120);
      PUController::SetPowerUpAmount(PUType::RemoveScrew, 0);  // spent off-screen: the next press sells again
      ++bought;
    }
    const int left = CurrencyController::Get(CurrencyType::Coins);
    ASSERT_TRUE(game.TapWhenReachable(Button(PUType::RemoveScrew)->button.Get()));
    ASSERT_TRUE(purchase->IsOpened());
    ASSERT_TRUE(game.TapWhenReachable(purchase->purchaseButton.Get()));
    EXPECT_TRUE(purchase->IsOpened()) << "coins short: the pop-up stays";
    EXPECT_TRUE(UIController::IsDisplayed(UIMainMenu::FindStorePage())) << "the store opens over it";
    EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), left);
    EXPECT_EQ(Count(PUType::RemoveScrew), 0);
    // The phone's back button closes what is on top first: the store, then the pop-up.
    game.Back();
    EXPECT_FALSE(UIController::IsDisplayed(UIMainMenu::FindStorePage()));
    EXPECT_TRUE(purchase->IsOpened());
    game.Back();
    EXPECT_FALSE(purchase->IsOpened());
    EXPECT_FALSE(UIController::IsPopupOpened());
  }
  EXPECT_EQ(Record(data, PUType::AddExtraHole), RecordText(3, false));
  EXPECT_EQ(Record(data, PUType::RemoveScrew), RecordText(0, false));
}

// The freeze holds the level clock for exactly its duration of game time, also through a pause page opened
// and closed meanwhile; a stage restart ends it at once and it never fires afterwards.
TEST_F(PowerUpScenarioTest, TimerFreezeHoldsTheClockForItsDurationOfGameTime) {
  UseAssets(PowerUps(0, 0, 0, 2), 120);
  const std::string data = DataDir();
  auto driver = Launch(data);
    GameDriver& game = *driver;
  StartLevel(game);
  PUUIBehavior* button = Button(PUType::Timer);
  ASSERT_TRUE(button->IsActive()) << "a timed game shows the freeze";
  Brindle::PUBehavior* freeze = PUController::GetPowerUpBehavior(PUType::Timer);
  GameplayTimer& clock = LevelController::Timer();
  game.Step(30);
  ASSERT_TRUE(clock.IsActive());

  // When the freeze is used: game time and the level clock.
  float startedAt = -1.0f;
  float clockAtUse = 0.0f;
  PUController::Used().Add([&](PUType type) {
    if (type != PUType::Timer || startedAt >= 0.0f) return;
    // A press is handled before the frame's countdown, so the clock misses this frame's time already.
    startedAt = Kiln::Time::GameTime() - Kiln::Time::DeltaTime();
    clockAtUse = clock.CurrentTime();
  });
  ASSERT_TRUE(game.TapWhenReachable(button->button.Get()));
  ASSERT_TRUE(freeze->IsBusy());
  ASSERT_GE(startedAt, 0.0f);
  EXPECT_EQ(Count(PUType::Timer), 1);
  const float frozenAt = clock.CurrentTime();
  game.Step(60);
  EXPECT_TRUE(button->IsTimerActive());
  EXPECT_TRUE(button->timerGroup->ActiveSelf());
  EXPECT_EQ(button->timerText->text, freeze->GetTimer()->Seconds());
  EXPECT_LT(button->timerBackground->FillAmount(), 1.0f) << "the fill empties";
  EXPECT_NEAR(button->icon->GetColor().a, PUUIBehavior::TimerIconAlpha, 1e-4f);
  EXPECT_TRUE(button->busyOverlay->ActiveSelf());
  const std::string shot = game.Screenshot("freeze");
  ASSERT_TRUE(game.Tap(button->button.Get()));
  EXPECT_EQ(Count(PUType::Timer), 1) << "a busy freeze ignores presses";

  // A pause page opened and closed during the freeze does not start the clock again.
  auto* game_page = UIController::GetPage<UIGame>();
  ASSERT_TRUE(game.TapWhenReachable(game_page->pauseButton.Get()));
  ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UIPause>(); }, 60));
  game.Step(20);
  UIController::GetPage<UIPause>()->Continue();
  game.Step(20);
  EXPECT_FLOAT_EQ(clock.CurrentTime(), frozenAt);

  ASSERT_TRUE(game.StepUntil([&] { return !freeze->IsBusy(); }, 2000));
  EXPECT_FLOAT_EQ(clock.CurrentTime(), frozenAt) << "not a moment of the freeze was counted";
  game.Step(60);
  EXPECT_LT(clock.CurrentTime(), frozenAt - 0.9f) << "the clock runs again";
  // Of the game time since the use, all but the freeze went off the level clock.
  const float held = (Kiln::Time::GameTime() - startedAt) - (clockAtUse - clock.CurrentTime());
  EXPECT_NEAR(held, 10.0f, 1e-3f);
  EXPECT_FALSE(button->IsTimerActive());
  EXPECT_NEAR(button->icon->GetColor().a, 1.0f, 1e-4f);

  // A second freeze, then the stage is restarted: the freeze ends there and then.
  ASSERT_TRUE(game.TapWhenReachable(button->button.Get()));
  ASSERT_TRUE(freeze->IsBusy());
  EXPECT_EQ(Count(PUType::Timer), 0);
  ASSERT_TRUE(game.TapWhenReachable(game_page->replayButton.Get()));
  game.Step(30);  // the popup slides in
  ASSERT_TRUE(game.TapWhenReachable(game_page->replayPopup->coinsButton.Get()));
  EXPECT_FALSE(freeze->IsBusy());
  EXPECT_EQ(freeze->GetTimer(), nullptr);
  EXPECT_FALSE(clock.IsHeld());
  ASSERT_TRUE(game.StepUntil([] { return LevelController::GetStageLoader()->StageLoaded(); }, 60));
  const float restartedAt = clock.CurrentTime();
  game.Step(700);
  EXPECT_LT(clock.CurrentTime(), restartedAt - 10.0f) << "the restarted stage's clock runs";
  EXPECT_FALSE(freeze->IsBusy());
  EXPECT_EQ(Count(PUType::Timer), 0);
}

// A power-up that opens at a level is announced when that level starts, one page each, until the player has
// closed the last page; then never again, across a restart too.
TEST_F(PowerUpScenarioTest, AnUnlockIsAnnouncedAtItsLevelUntilConfirmedThenNeverAgain) {
  UseAssets(PowerUps(1, 1, 2, 1));
  const std::string data = DataDir();
  {
    auto driver = Launch(data);
    GameDriver& game = *driver;
    StartLevel(game);
    Brindle::PUUIUnlockPanel* unlock = Bar()->PowerUpUnlockPanel();
    ASSERT_TRUE(unlock->IsOpened());
    EXPECT_EQ(unlock->PageCount(), 2) << "the two power-ups of level 1, not the one of level 2";
    EXPECT_TRUE(Button(PUType::RemoveScrew)->IsLocked());
    EXPECT_EQ(Button(PUType::RemoveScrew)->lockText->text, "LEVEL 2");
    EXPECT_FALSE(Button(PUType::RemoveScrew)->normalGroup->ActiveSelf());
    // Left before it is confirmed: it comes again.
  }
  EXPECT_EQ(Record(data, PUType::DestroyPlank), RecordText(1, false));
  {
    auto driver = Launch(data);
    GameDriver& game = *driver;
    StartLevel(game);
    Brindle::PUUIUnlockPanel* unlock = Bar()->PowerUpUnlockPanel();
    ASSERT_TRUE(unlock->IsOpened());
    EXPECT_EQ(unlock->descriptionText->text, "What DestroyPlank does.");
    EXPECT_EQ(unlock->pageText->text, "1 / 2");
    const std::string shot = game.Screenshot("unlock");
    const Kiln::Vector2 face = GameDriver::FacePoint(unlock->closeButton.Get());
    EXPECT_TRUE(GameDriver::Near(GameDriver::PixelAt(shot, static_cast<int>(face.x), static_cast<int>(face.y)), UILayout::Color("green")))
        << shot;
    int raised = 0;
    PUController::Unlocked().Add([&raised](PUType) { ++raised; });
    ASSERT_TRUE(game.TapWhenReachable(unlock->closeButton.Get()));
    EXPECT_TRUE(unlock->IsOpened());
    EXPECT_EQ(unlock->descriptionText->text, "What AddExtraHole does.");
    EXPECT_EQ(raised, 0) << "nothing is unlocked before the last page";
    ASSERT_TRUE(game.TapWhenReachable(unlock->closeButton.Get()));
    EXPECT_FALSE(unlock->IsOpened());
    EXPECT_EQ(raised, 2);
    EXPECT_TRUE(PUController::GetPowerUpBehavior(PUType::DestroyPlank)->Settings().IsUnlocked());
    EXPECT_TRUE(PUController::GetPowerUpBehavior(PUType::AddExtraHole)->Settings().IsUnlocked());
    GameController::ReturnToMenu();
    game.Step(10);
    StartLevel(game);
    EXPECT_FALSE(Bar()->PowerUpUnlockPanel()->IsOpened()) << "announced once";
  }
  EXPECT_EQ(Record(data, PUType::DestroyPlank), RecordText(1, true));
  EXPECT_EQ(Record(data, PUType::AddExtraHole), RecordText(1, true));
  EXPECT_EQ(Record(data, PUType::RemoveScrew), RecordText(1, false));
  {
    auto driver = Launch(data);
    GameDriver& game = *driver;
    StartLevel(game);
    EXPECT_FALSE(Bar()->PowerUpUnlockPanel()->IsOpened());
  }
}

// The armed bar and the unlock pop-up at a phone, a tall phone and a tablet: the pop-up's button and text
// are on screen, the armed button's outline is drawn round it.
TEST_F(PowerUpScenarioTest, ArmedBarAndUnlockPopUpAreOnScreenAtEverySize) {
  UseAssets(PowerUps(1, 1, 1, 1));
  struct Size {
    int w, h;
  };
  for (Size size : {Size{540, 960}, Size{1080, 2400}, Size{1536, 2048}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    auto driver = Launch(DataDir("size-" + std::to_string(size.w)), size.w, size.h);
    GameDriver& game = *driver;
    StartLevel(game);
    Brindle::PUUIUnlockPanel* unlock = Bar()->PowerUpUnlockPanel();
    ASSERT_TRUE(unlock->IsOpened());
    game.Step(20);
    const std::string popup = game.Screenshot("unlock-" + std::to_string(size.w));
    const Kiln::RectF box = unlock->descriptionText->Rect().ScreenRect();
    EXPECT_LE(unlock->descriptionText->PreferredHeight(unlock->descriptionText->Rect().Size().x), unlock->descriptionText->Rect().Size().y)
        << "the description fits its box";
    EXPECT_GE(box.x, 0.0f);
    EXPECT_LE(box.x + box.w, static_cast<float>(size.w));
    const Kiln::Vector2 face = GameDriver::FacePoint(unlock->closeButton.Get());
    EXPECT_TRUE(GameDriver::Near(GameDriver::PixelAt(popup, static_cast<int>(face.x), static_cast<int>(face.y)), UILayout::Color("green")))
        << popup;
    while (unlock->IsOpened()) ASSERT_TRUE(game.TapWhenReachable(unlock->closeButton.Get()));

    Arm(game, PUType::RemoveScrew);
    game.Step(30);  // the press's bounce settles
    const std::string armed = game.Screenshot("armed-" + std::to_string(size.w));
    PUUIBehavior* button = Button(PUType::RemoveScrew);
    const Kiln::RectF r = button->GetComponent<Brindle::RectTransform>()->ScreenRect();
    ASSERT_GE(r.y + r.h, 0.0f);
    ASSERT_LE(r.y + r.h, static_cast<float>(size.h)) << "the bar is on screen";
    // Just outside the face's left edge, half way up: the gold outline.
    const float outside = std::max(2.0f, r.w * 0.02f);
    const Kiln::Color edge = GameDriver::PixelAt(armed, static_cast<int>(r.x - outside), static_cast<int>(r.y + r.h * 0.5f));
    EXPECT_TRUE(GameDriver::Near(edge, UILayout::Color("gold"))) << armed << " shows " << edge.r << " " << edge.g << " " << edge.b;
    for (PUType type : {PUType::DestroyPlank, PUType::AddExtraHole}) {
      const Kiln::RectF other = Button(type)->GetComponent<Brindle::RectTransform>()->ScreenRect();
      EXPECT_FALSE(GameDriver::Near(GameDriver::PixelAt(armed, static_cast<int>(other.x - outside), static_cast<int>(other.y + other.h * 0.5f)),
                        UILayout::Color("gold")))
          << "only the armed button is outlined";
    }
  }
}

// A first completion grants the level's power-ups; the completion page shows each with its icon and amount,
// popping in one after another; the counts reach the save.
TEST_F(PowerUpScenarioTest, FirstCompletionPowerUpsAreGrantedAndShownOnTheCompletionPage) {
  UseAssets(PowerUps(0, 0, 0, 1));
  const std::string data = DataDir();
  {
    auto driver = Launch(data);
    GameDriver& game = *driver;
    StartLevel(game);
    ASSERT_TRUE(game.PlayLevel());
    auto* complete = UIController::GetPage<UIComplete>();
    ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UIComplete>(); }, 300));
    Brindle::PURewardPanel* panel = complete->powerUpRewardPanel.Get();
    ASSERT_EQ(panel->Items().size(), 2u);
    EXPECT_LT(panel->Items()[1]->GetTransform().LocalScale().x, 0.01f) << "the second item waits for its turn";
    ASSERT_TRUE(game.StepUntil([&] { return complete->ButtonsReady(); }, 600));
    const std::string shot = game.Screenshot("rewards");
    EXPECT_EQ(panel->Items()[0]->Type(), PUType::DestroyPlank);
    EXPECT_EQ(panel->Items()[0]->amountText->text, "x2");
    EXPECT_EQ(panel->Items()[0]->iconImage->text, "<sprite name=pu_destroy_plank>");
    EXPECT_EQ(panel->Items()[1]->amountText->text, "x1");
    for (Brindle::PURewardUIBehavior* item : panel->Items()) {
      EXPECT_NEAR(item->GetTransform().LocalScale().x, 1.0f, 1e-3f);
      const Kiln::RectF r = item->GetComponent<Brindle::RectTransform>()->ScreenRect();
      EXPECT_TRUE(GameDriver::Near(GameDriver::PixelAt(shot, static_cast<int>(r.x + 4), static_cast<int>(r.y + r.h * 0.5f)),
                       UILayout::Color("rowFace")))
          << shot << ": the item is drawn";
    }
    EXPECT_EQ(Count(PUType::DestroyPlank), 3);
    EXPECT_EQ(Count(PUType::RemoveScrew), 2);
  }
  EXPECT_EQ(Record(data, PUType::DestroyPlank), RecordText(3, false));
  EXPECT_EQ(Record(data, PUType::RemoveScrew), RecordText(2, false));
}

// A power-up entry with a broken field is refused with one line naming it; the game plays without it.
TEST_F(PowerUpScenarioTest, ABrokenPowerUpEntryIsLeftOutAndTheGamePlaysOn) {
  UseAssets(PowerUps(0, 0, 0, 1, ",\"timeFreezeDuration\":-10"), 120);
  Kiln::LogCapture log;
  auto driver = Launch(DataDir());
  GameDriver& game = *driver;
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error,
                           "[Power Ups]: powerups.json: powerUps[3].timeFreezeDuration must be positive; the game goes on "
                           "without that power-up"));
  EXPECT_EQ(PUController::ActivePowerUps().size(), 3u);
  StartLevel(game);
  EXPECT_EQ(Bar()->GetPanel(PUType::Timer), nullptr);
  EXPECT_EQ(Bar()->UIBehaviors().size(), 3u);
  Arm(game, PUType::DestroyPlank);
  game.TapWorld(BottomPlank);
  EXPECT_EQ(Count(PUType::DestroyPlank), 0);
}

}  // namespace
}  // namespace Velmora
