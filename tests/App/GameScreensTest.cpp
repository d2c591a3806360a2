#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "Base/HostAtomicFile.h"
#include "Engine/GameObject.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Log.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/AudioController.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelSave.h"
#include "Game/StageLoader.h"
#include "Framework/LevelMap.h"
#include "GameDriver.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "Sdk/Host/HostSaveDocument.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Save/SaveKeyHash.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/GiftCodePanel.h"
#include "UI/Screens/MonetizationSettings.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIComplete.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/PUUIBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Progression/PUController.h"
#include "Sdk/Host/HostProjection.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "UI/Screens/UISettings.h"
#include "UI/Services/Haptic/Haptic.h"
#include "UI/Services/Haptic/HapticSave.h"
#include "Save/SaveController.h"

namespace Velmora {
namespace {

using Brindle::UIController;

class GameScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("velmora-screens-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    game = std::make_unique<GameDriver>(dir.string());
    menu = UIController::GetPage<UIMainMenu>();
    game->Step(30);
  }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(dir);
  }
  // Starts level `index` from the menu's play path and waits for the board.
  void Play(int index) {
    menu->PlayLevel(index);
    ASSERT_TRUE(game->StepUntil([] { return UIController::IsDisplayed<UIGame>() && GameController::IsGameActive(); }, 120));
    game->Step(40);
  }
  // Counts every plank still on the board as fallen, stage after stage, as if the last planks of each were
  // already falling, until the level has no stage left (whatever page is open over it).
  void ClearTheRemainingStages() {
    while (LevelController::HasStageToReload()) {
      const int current = LevelController::StageId();
      const int left = LevelController::GetStageLoader()->AmountOfPlanks() - LevelController::DestroyedPlanksCounter();
      for (int i = 0; i < left; ++i) LevelController::UpdateDestroyedPlanks();
      ASSERT_TRUE(game->StepUntil([&] {
        return !LevelController::HasStageToReload() ||
               (LevelController::StageId() != current && LevelController::GetStageLoader()->StageLoaded());
      }, 200));
    }
  }
  void Back() {
    Kiln::ScriptedInputSource::Command back;
    back.kind = Kiln::ScriptedInputSource::Command::Kind::Back;
    dynamic_cast<Kiln::ScriptedInputSource*>(game->Runtime().GetApp().PlatformSource())->Append({back});
    game->Step(2);
  }
  std::filesystem::path dir;
  std::unique_ptr<GameDriver> game;
  UIMainMenu* menu = nullptr;
};

TEST_F(GameScreensTest, StageMarkersShowTheLevelsStagesAndFillAsTheyClear) {
  StagePanel* panel = UIController::GetPage<UIGame>()->stagePanel.Get();
  panel->Spawn(1);
  EXPECT_EQ(panel->MarkerCount(), 1);
  EXPECT_FALSE(panel->IsMarkerVisible(0)) << "one stage shows no marker";
  // Spawning again replaces the earlier markers: the count is 3, not 4. Spacers stand only between
  // markers, hence 2.
  panel->Spawn(3);
  EXPECT_EQ(panel->MarkerCount(), 3);
  EXPECT_EQ(panel->SpacerCount(), 2);
  panel->Activate(0);
  EXPECT_TRUE(panel->IsMarkerActive(0));
  EXPECT_FALSE(panel->IsMarkerActive(1));
  panel->Activate(1);
  // Index 7 is past the last marker and must change nothing, so marker 2 stays empty below.
  panel->Activate(7);
  EXPECT_TRUE(panel->IsMarkerActive(0)) << "cleared stages stay filled";
  EXPECT_TRUE(panel->IsMarkerActive(1));
  EXPECT_FALSE(panel->IsMarkerActive(2));
}

TEST_F(GameScreensTest, TheStageRestartChargesItsCostOnceAndDoesNothingWhenCoinsAreShort) {
  auto data = std::make_shared<GameData>(GameController::Data());
  data->replayStageCost = 100;
  GameController::SetData(data);
  Play(2);
  UIGame* page = UIController::GetPage<UIGame>();
  ReplayPopupBehavior* popup = page->replayPopup.Get();
  ASSERT_TRUE(game->Tap(page->replayButton.Get()));
  game->Step(30);
  ASSERT_TRUE(popup->IsOpened());
  EXPECT_EQ(popup->coinsText->text, "100");
  EXPECT_TRUE(UIController::IsPopupOpened()) << "board taps are held while it is open";
  CurrencyController::Set(CurrencyType::Coins, 99);
  ASSERT_TRUE(game->Tap(popup->coinsButton.Get()));
  EXPECT_TRUE(popup->IsOpened());
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 99);

  CurrencyController::Set(CurrencyType::Coins, 150);
  const int stage = LevelController::StageId();
  ASSERT_TRUE(game->Tap(popup->coinsButton.Get()));
  EXPECT_FALSE(popup->IsOpened());
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 50);
  game->Step(30);
  EXPECT_EQ(LevelController::StageId(), stage);
  EXPECT_TRUE(LevelController::GetStageLoader()->StageLoaded());
  game->Tap(popup->coinsButton.Get());
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 50) << "a closed popup takes no second payment";

  // The level completes under the open popup (its last planks were already falling): paying restarts nothing.
  ASSERT_TRUE(game->Tap(page->replayButton.Get()));
  game->Step(30);
  ASSERT_TRUE(popup->IsOpened());
  ASSERT_NO_FATAL_FAILURE(ClearTheRemainingStages());
  ASSERT_FALSE(GameController::IsGameActive());
  EXPECT_FALSE(popup->IsOpened()) << "the popup goes with the in-game page";
  popup->PayAndRestart();  // a press already on its way
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 50) << "nothing to restart, nothing paid";
  EXPECT_FALSE(GameController::IsGameActive()) << "the completed level stays over";
}

// A replay that pays nothing: the completion page shows no reward label and moves no coins; its buttons
// take presses at once and scale in after their one-second delay. A failed level left for the menu keeps
// its life locked (it is spent only by a replay, a quit or the next start-up).
TEST_F(GameScreensTest, AReplayPayingNothingShowsItsButtonsAfterTheirDelayAndAFailLeftForTheMenuKeepsItsLife) {
  auto data = std::make_shared<GameData>(GameController::Data());
  data->replayingLevelRewardPercent = {true, 0};
  GameController::SetData(data);
  LevelController::Save()->MaxReachedLevelIndex = 3;
  const int coins = CurrencyController::Get(CurrencyType::Coins);
  Play(0);
  ASSERT_NO_FATAL_FAILURE(ClearTheRemainingStages());
  auto* complete = UIController::GetPage<UIComplete>();
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(complete) && complete->ButtonsReady(); }, 200));
  const float shownAt = Kiln::Time::GameTime();
  EXPECT_EQ(complete->CurrentReward(), 0);
  EXPECT_FALSE(complete->rewardLabel->ActiveSelf());
  EXPECT_TRUE(complete->homeButton->Interactable());
  EXPECT_TRUE(complete->nextLevelButton->Interactable());
  ASSERT_TRUE(game->StepUntil([&] { return complete->nextLevelButton->GetTransform().LocalScale().x > 0.0f; }, 200));
  EXPECT_NEAR(Kiln::Time::GameTime() - shownAt, 1.0f, 0.05f) << "the buttons grow after their one-second delay";
  game->Step(30);
  EXPECT_FLOAT_EQ(complete->nextLevelButton->GetTransform().LocalScale().x, 1.0f);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), coins);

  ASSERT_TRUE(game->Tap(complete->homeButton.Get()));
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(menu) && !GameController::IsGameActive(); }, 120));
  const int lives = LivesSystem::Lives();
  EXPECT_FALSE(LivesSystem::IsLifeLocked());
  game->Step(30);
  Play(1);
  GameController::OnLevelFailed();
  auto* over = UIController::GetPage<UIGameOver>();
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(over) && over->menuButton->GetTransform().LocalScale().x >= 0.999f; }, 200));
  ASSERT_TRUE(game->Tap(over->menuButton.Get()));
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(menu); }, 120));
  EXPECT_EQ(LivesSystem::Lives(), lives) << "no life is spent by going to the menu";
  EXPECT_TRUE(LivesSystem::IsLifeLocked());
}

// A power-up armed when its stage is cleared or its level ends is disarmed with that board: the next stage
// or level starts with nothing armed (no outline, no glowing screw, no tap taken by the power-up).
TEST_F(GameScreensTest, AnArmedPowerUpIsDisarmedWithTheBoardItWasArmedOn) {
  using Brindle::PUController;
  using Brindle::PUType;
  auto litScrews = [] {
    int lit = 0;
    for (ScrewBehavior* screw : LevelController::GetStageLoader()->Screws()) {
      lit += screw->GetGameObject().ActiveInHierarchy() && screw->IsHighlighted();
    }
    return lit;
  };
  Play(10);
  ASSERT_GE(LevelController::Level()->stages.size(), 2u) << "a level of two stages";
  Brindle::PUUIBehavior* button = UIController::GetPage<UIGame>()->PowerUpsUIController()->GetPanel(PUType::RemoveScrew);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(PUController::SelectPowerUp(PUType::RemoveScrew));
  ASSERT_GT(litScrews(), 0);

  const int first = LevelController::StageId();
  const int left = LevelController::GetStageLoader()->AmountOfPlanks() - LevelController::DestroyedPlanksCounter();
  for (int i = 0; i < left; ++i) LevelController::UpdateDestroyedPlanks();
  ASSERT_TRUE(game->StepUntil([&] { return LevelController::StageId() != first && !LevelController::GetStageLoader()->StageLoaded(); }, 200));
  ASSERT_TRUE(game->StepUntil([&] { return LevelController::GetStageLoader()->StageLoaded(); }, 200));
  game->Step(2);
  EXPECT_EQ(PUController::SelectedPU(), nullptr) << "the next stage starts unarmed";
  EXPECT_EQ(litScrews(), 0);
  EXPECT_FALSE(button->selectionOutline->ActiveSelf());

  ASSERT_TRUE(PUController::SelectPowerUp(PUType::RemoveScrew));
  ASSERT_NO_FATAL_FAILURE(ClearTheRemainingStages());
  auto* complete = UIController::GetPage<UIComplete>();
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(complete) && complete->ButtonsReady(); }, 400));
  ASSERT_TRUE(game->TapWhenReachable(complete->homeButton.Get()));
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(menu) && !GameController::IsGameActive(); }, 120));
  EXPECT_EQ(PUController::SelectedPU(), nullptr) << "the level that ended took the armed power-up with it";
  game->Step(30);
  Play(0);
  EXPECT_EQ(PUController::SelectedPU(), nullptr);
  EXPECT_FALSE(button->selectionOutline->ActiveSelf());
}

// The level reward is in the wallet as soon as the completion page starts paying it: a game stopped while
// its coins fly keeps it (the completed level is saved already, so nothing would pay it again). The coins
// panel still counts it when the coins land.
TEST_F(GameScreensTest, ALevelRewardStillFlyingWhenTheGameStopsIsKept) {
  const int coins = CurrencyController::Get(CurrencyType::Coins);
  const int level = LevelController::MaxReachedLevelIndex();
  Play(level);
  ASSERT_NO_FATAL_FAILURE(ClearTheRemainingStages());
  auto* complete = UIController::GetPage<UIComplete>();
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(complete) && complete->rewardLabel->ActiveSelf(); }, 200));
  game->Step(5);
  ASSERT_FALSE(complete->ButtonsReady()) << "the coins are still on their way";
  const int reward = complete->CurrentReward();
  ASSERT_GT(reward, 0);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), coins + reward);
  EXPECT_EQ(complete->coinsPanel->text->text, std::to_string(coins)) << "the panel waits for the coins to land";

  game.reset();
  game = std::make_unique<GameDriver>(dir.string());
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), coins + reward);
  EXPECT_EQ(LevelController::MaxReachedLevelIndex(), level + 1);
}

// A won level keeps its life: a game closed on the completion page starts again with every life, and the
// next level locks one again.
TEST_F(GameScreensTest, AGameClosedOnTheCompletionPageKeepsTheWonLevelsLife) {
  const int lives = LivesSystem::Lives();
  Play(LevelController::MaxReachedLevelIndex());
  ASSERT_TRUE(LivesSystem::IsLifeLocked());
  ASSERT_NO_FATAL_FAILURE(ClearTheRemainingStages());
  auto* complete = UIController::GetPage<UIComplete>();
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(complete) && complete->ButtonsReady(); }, 400));
  EXPECT_FALSE(LivesSystem::IsLifeLocked());

  game.reset();
  game = std::make_unique<GameDriver>(dir.string());
  menu = UIController::GetPage<UIMainMenu>();
  game->Step(30);
  EXPECT_EQ(LivesSystem::Lives(), lives) << "the won level cost no life";
  Play(LevelController::MaxReachedLevelIndex());
  ASSERT_NO_FATAL_FAILURE(ClearTheRemainingStages());
  complete = UIController::GetPage<UIComplete>();
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(complete) && complete->ButtonsReady(); }, 400));
  ASSERT_TRUE(game->TapWhenReachable(complete->nextLevelButton.Get()));
  ASSERT_TRUE(game->StepUntil([] { return UIController::IsDisplayed<UIGame>() && GameController::IsGameActive(); }, 240));
  EXPECT_TRUE(LivesSystem::IsLifeLocked()) << "the next level plays on a locked life";
  EXPECT_EQ(LivesSystem::Lives(), lives);
}

// The level completes under the pause page (its last plank was still falling): the page goes with the
// in-game page, so its quit cannot spend the completed level's life.
TEST_F(GameScreensTest, APausePageOverALevelThatCompletesClosesWithIt) {
  Play(0);
  UIGame* page = UIController::GetPage<UIGame>();
  UIPause* pause = UIController::GetPage<UIPause>();
  ASSERT_TRUE(game->Tap(page->pauseButton.Get()));
  game->Step(30);
  ASSERT_TRUE(UIController::IsDisplayed(pause));
  const int lives = LivesSystem::Lives();
  ASSERT_NO_FATAL_FAILURE(ClearTheRemainingStages());
  ASSERT_TRUE(game->StepUntil([] { return UIController::IsDisplayed<UIComplete>(); }, 200));
  game->Step(30);
  EXPECT_FALSE(UIController::IsDisplayed(pause));
  game->Tap(pause->quitButton.Get());
  game->Step(5);
  EXPECT_FALSE(pause->levelQuitPopUp->IsOpened()) << "no quit from a page that is gone";
  EXPECT_EQ(LivesSystem::Lives(), lives);
}

TEST_F(GameScreensTest, PauseCancelsTheQuitOnceAndInfiniteLivesQuitWithoutAsking) {
  Play(0);
  UIGame* page = UIController::GetPage<UIGame>();
  UIPause* pause = UIController::GetPage<UIPause>();
  // Opening the page several times would pile up its handlers if each opening added another one;
  // the single cancel further down would then be counted more than once.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(game->Tap(page->pauseButton.Get()));
    game->Step(30);
    ASSERT_TRUE(game->Tap(pause->continueButton.Get()));
    game->Step(30);
    EXPECT_FALSE(UIController::IsDisplayed(pause));
  }
  ASSERT_TRUE(game->Tap(page->pauseButton.Get()));
  game->Step(30);
  ASSERT_TRUE(game->Tap(pause->quitButton.Get()));
  ASSERT_TRUE(pause->levelQuitPopUp->IsOpened());
  ASSERT_TRUE(game->Tap(pause->levelQuitPopUp->smallCloseButton.Get()));
  EXPECT_FALSE(pause->levelQuitPopUp->IsOpened());
  EXPECT_EQ(pause->CancelCount(), 1) << "one cancel hides the popup once, however often the page opened";
  // Cancelling the quit leaves the level running, so its life stays reserved.
  EXPECT_TRUE(LivesSystem::IsLifeLocked());

  // Switched on while the pause page is already open: the quit button has to look at the mode when
  // it is pressed, not when the page was shown.
  LivesSystem::EnableInfiniteMode(600);
  ASSERT_TRUE(game->Tap(pause->quitButton.Get()));
  EXPECT_FALSE(pause->levelQuitPopUp->IsOpened()) << "no question with infinite lives";
  ASSERT_TRUE(game->StepUntil([&] { return UIController::IsDisplayed(menu); }, 120));
  EXPECT_FALSE(GameController::IsGameActive());
}

// Quitting through the pause page and its confirmation leaves no pop-up counted open: the next level takes
// the back action and board taps as the first did.
TEST_F(GameScreensTest, AfterAQuitConfirmedByTapsTheNextLevelTakesBackAndBoardTaps) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(game->TapWhenReachable(menu->playButton.Get()));
    ASSERT_TRUE(game->StepUntil([] { return UIController::IsDisplayed<UIGame>() && GameController::IsGameActive(); }, 240));
    game->Step(40);
    EXPECT_FALSE(UIController::IsPopupOpened());
    ASSERT_TRUE(game->QuitLevel()) << "back opens the pause page, its quit and the confirmation go to the menu";
    game->Step(30);
    EXPECT_FALSE(UIController::IsPopupOpened());
  }
  ASSERT_TRUE(game->TapWhenReachable(menu->playButton.Get()));
  ASSERT_TRUE(game->StepUntil([] { return UIController::IsDisplayed<UIGame>() && GameController::IsGameActive(); }, 240));
  game->Step(40);
  EXPECT_TRUE(game->PlayLevel()) << "the board takes taps";
}

TEST_F(GameScreensTest, BackClosesTheTopPopupAndOpensThePauseDuringALevel) {
  Back();
  EXPECT_TRUE(UIController::IsDisplayed(menu)) << "back on the menu does nothing";
  ASSERT_TRUE(game->Tap(menu->settingsButton.Get()));
  game->Step(30);
  ASSERT_TRUE(UIController::IsDisplayed<UISettings>());
  Back();
  game->Step(30);
  EXPECT_FALSE(UIController::IsDisplayed<UISettings>());

  Play(0);
  UIPause* pause = UIController::GetPage<UIPause>();
  Back();
  game->Step(30);
  ASSERT_TRUE(UIController::IsDisplayed(pause)) << "back during a level pauses it";
  ASSERT_TRUE(game->Tap(pause->quitButton.Get()));
  // Back takes away one layer at a time. The first press closes the quit popup and leaves the
  // pause page, the second closes the pause page and the level goes on.
  Back();
  EXPECT_FALSE(pause->levelQuitPopUp->IsOpened());
  EXPECT_TRUE(UIController::IsDisplayed(pause));
  Back();
  game->Step(30);
  EXPECT_FALSE(UIController::IsDisplayed(pause));
  EXPECT_TRUE(GameController::IsGameActive());
}

TEST_F(GameScreensTest, MenuShowsTheNextLevelIgnoresASecondStorePressAndOpensTheGiftPanel) {
  LevelController::Save()->MaxReachedLevelIndex = 4;
  UIController::DisablePage(menu);
  UIController::ShowPage(menu);
  game->Step(30);
  EXPECT_EQ(menu->playButtonText->text, "LEVEL 5");
  // A cloud copy restored while the menu shows brings its reached level to the play button and the map.
  LevelController::Save()->MaxReachedLevelIndex = 7;
  Sdk::HostProjection::RefreshCurrencyPanels();
  EXPECT_EQ(menu->playButtonText->text, "LEVEL 8");
  EXPECT_EQ(menu->levelMap->CurrentLevelIndex(), 7);

  ASSERT_TRUE(game->Tap(menu->storeButton.button.Get()));
  Brindle::UIPage* store = UIMainMenu::FindStorePage();
  ASSERT_TRUE(UIController::IsDisplayed(store));
  EXPECT_FALSE(menu->levelMap->IsScrollEnabled());
  menu->OnStoreButton();
  EXPECT_TRUE(UIController::IsDisplayed(store)) << "a second press while the store is open does nothing";
  UIController::HidePage(store);
  game->Step(40);
  EXPECT_TRUE(UIController::IsDisplayed(menu)) << "the menu comes back when the store closes";
  EXPECT_TRUE(menu->levelMap->IsScrollEnabled());

  game->Step(30);
  ASSERT_TRUE(game->Tap(menu->giftButton.button.Get()));
  EXPECT_NE(Sdk::GiftCodePanel::Instance(), nullptr) << "the gift button opens the gift code panel";
  Back();
  EXPECT_EQ(Sdk::GiftCodePanel::Instance(), nullptr) << "the back action closes it as its close button does";
  EXPECT_TRUE(UIController::IsDisplayed(menu));
  Sdk::GiftCodePanel::CloseCurrent();
  game->Step(30);
  Kiln::LogCapture logs;
  menu->giftCodePanelPrefab = nullptr;
  menu->OnGiftButton();
  EXPECT_TRUE(logs.Contains(Kiln::LogLevel::Error, "[Velmora][SDK] Gift button has no gift code panel prefab assigned."));
  EXPECT_EQ(Sdk::GiftCodePanel::Instance(), nullptr);
}

TEST_F(GameScreensTest, SettingsHideLinksWithoutMonetizationAndTogglesFollowTheVolumes) {
  UISettings* settings = UIController::GetPage<UISettings>();
  auto open = [&] {
    UIController::ShowPage(settings);
    game->Step(30);
    const float height = settings->panelRectTransform->SizeDelta().y;
    UIController::HidePage(settings);
    game->Step(30);
    return height;
  };
  const float withoutLinks = open();
  MonetizationData on;
  on.isActive = true;
  on.privacyLink = "https://example.org/privacy";
  on.termsOfUseLink = "https://example.org/terms";
  MonetizationSettings::Set(on);
  std::string opened;
  LinkOpener::SetHandler([&](const std::string& url) { opened = url; });
  for (auto* link : settings->GetGameObject().GetComponentsInChildren<SettingsPrivacyButton>(true)) {
    link->GetGameObject().SetActive(true);
    link->Init();
  }
  const float withLinks = open();
  const float row = UILayout::Size("settings.row", {0, 0}).y;
  EXPECT_FLOAT_EQ(withLinks - withoutLinks, 2 * row) << "the panel is shorter by the two hidden rows";
  UIController::ShowPage(settings);
  game->Step(30);
  // Every row of the full list shows its icon beside its name, so the names line up as one column.
  for (Kiln::Transform* row : settings->contentRectTransform->GetTransform().Children()) {
    Kiln::Transform* icon = row->Find("Button/Icon");
    ASSERT_NE(icon, nullptr) << row->GetGameObject().Name();
    EXPECT_FALSE(icon->GetGameObject().GetComponent<Brindle::Text>()->text.empty()) << row->GetGameObject().Name() << " has no icon";
  }
  auto links = settings->GetGameObject().GetComponentsInChildren<SettingsTermsButton>();
  ASSERT_EQ(links.size(), 1u);
  ASSERT_TRUE(game->Tap(links[0]->Button()));
  EXPECT_EQ(opened, on.termsOfUseLink);

  SettingsSoundToggleButton* sound = nullptr;
  for (auto* toggle : settings->GetGameObject().GetComponentsInChildren<SettingsSoundToggleButton>()) {
    if (toggle->type == Brindle::AudioType::Sound) sound = toggle;
  }
  ASSERT_NE(sound, nullptr);
  Brindle::AudioController::SetVolume(Brindle::AudioType::Sound, 0.0f);
  EXPECT_EQ(sound->stateText->text, "OFF") << "a volume changed elsewhere is redrawn";
  sound->universal = true;
  sound->Init();
  Brindle::AudioController::SetVolume(Brindle::AudioType::Sound, 1.0f);
  Brindle::AudioController::SetVolume(Brindle::AudioType::Music, 0.0f);
  EXPECT_EQ(sound->stateText->text, "OFF") << "universal: off as soon as any type is muted";
  ASSERT_TRUE(game->Tap(sound->Button()));
  EXPECT_EQ(Brindle::AudioController::GetVolume(Brindle::AudioType::Music), 1.0f);
  EXPECT_EQ(Brindle::AudioController::GetVolume(Brindle::AudioType::Sound), 1.0f);
  EXPECT_EQ(sound->stateText->text, "ON");
}

// The settings list holds the vibration switch: a tap turns haptics off in the save record, and a change made
// elsewhere (a restored save) is redrawn.
TEST_F(GameScreensTest, TheSettingsVibrationSwitchTurnsHapticsOffAndFollowsTheSwitch) {
  UISettings* settings = UIController::GetPage<UISettings>();
  UIController::ShowPage(settings);
  game->Step(30);
  auto toggles = settings->GetGameObject().GetComponentsInChildren<SettingsHapticToggleButton>();
  ASSERT_EQ(toggles.size(), 1u);
  SettingsHapticToggleButton* vibration = toggles[0];
  ASSERT_TRUE(Brindle::Haptic::IsActive());
  EXPECT_EQ(vibration->stateText->text, "ON");

  ASSERT_TRUE(game->Tap(vibration->Button()));
  EXPECT_FALSE(Brindle::Haptic::IsActive());
  EXPECT_EQ(vibration->stateText->text, "OFF");
  EXPECT_FALSE(SaveController::GetSaveObject<Brindle::HapticSave>(Brindle::HapticSave::SaveName)->IsActive);

  Brindle::Haptic::SetIsActive(true);
  EXPECT_EQ(vibration->stateText->text, "ON") << "a switch changed elsewhere is redrawn";
}

// A cloud copy applied while the menu shows (a late restore) redraws the menu's coins; one whose write fails
// leaves the coins on screen as they were.
TEST_F(GameScreensTest, ACloudCopyAppliedUnderTheMenuRedrawsItsCoinsAndAFailedOneLeavesThem) {
  ASSERT_TRUE(UIController::IsDisplayed(menu));
  const auto copyWithCoins = [](int coins) {
    return Sdk::HostSaveDocument::FromContainers(
               {{SaveKeyHash("currency:0"), "{\"amount\":" + std::to_string(coins) + "}"}}, 1.0f, 0)
        .ToJson();
  };
  Sdk::HostSaveStore::ApplySnapshot(copyWithCoins(940));
  game->Step(2);
  EXPECT_EQ(menu->coinsPanel->text->text, "940");

  Sdk::HostAtomicFile::WriteFailureInjector = [](const std::string&) { return std::string("disk full"); };
  EXPECT_THROW(Sdk::HostSaveStore::ApplySnapshot(copyWithCoins(55)), std::exception);
  Sdk::HostAtomicFile::WriteFailureInjector = nullptr;
  game->Step(2);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 940);
  EXPECT_EQ(menu->coinsPanel->text->text, "940");
}

}  // namespace
}  // namespace Velmora
