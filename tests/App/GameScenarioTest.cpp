#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "Engine/Application.h"
#include "Framework/AudioController.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "GameDriver.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "velmora-tool/VelmoraTool.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/PUUIPopups.h"
#include "UI/Screens/UIAddLivesPanel.h"
#include "UI/Screens/UIComplete.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "UI/Screens/UISettings.h"
#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/UI/RectTransform.h"

namespace Velmora {
namespace {

using Brindle::UIController;

// The shipped assets with a six-second level timer: the first level is cleared well inside it, the second
// is left to run out.
std::string TimedAssets(const std::filesystem::path& root) {
  const std::filesystem::path shipped = Kiln::Application::AssetsPath();
  std::filesystem::copy(shipped, root, std::filesystem::copy_options::recursive);
  auto edit = [](const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << file << " has no " << from;
    s.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << s;
  };
  edit(root / "game" / "game_settings.json", "\"value\": 120", "\"value\": 6");
  return root.string();
}

bool Near(Kiln::Color a, Kiln::Color b) {
  return std::abs(a.r - b.r) < 0.06f && std::abs(a.g - b.g) < 0.06f && std::abs(a.b - b.b) < 0.06f;
}

class GameScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("velmora-scenario-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data");
    shippedAssets = Kiln::Application::AssetsPath();
  }
  void TearDown() override {
    Kiln::Application::SetAssetsPath(shippedAssets);
    // VELMORA_KEEP_SHOTS keeps the run's screenshots for a person to look at.
    if (std::getenv("VELMORA_KEEP_SHOTS") == nullptr) std::filesystem::remove_all(root);
  }
  std::string DataDir() const { return (root / "data").string(); }
  std::filesystem::path root;
  std::string shippedAssets;
};

// Probes a screenshot at a button's face: the page that must be on screen is drawn there.
void ExpectFace(const std::string& shot, Brindle::Button* button, const std::string& colorName, const char* page) {
  ASSERT_NE(button, nullptr) << page;
  const Kiln::Vector2 p = GameDriver::FacePoint(button);
  const Kiln::Color seen = GameDriver::PixelAt(shot, static_cast<int>(p.x), static_cast<int>(p.y));
  const Kiln::Color want = UILayout::Color(colorName);
  EXPECT_TRUE(Near(seen, want)) << page << ": " << shot << " at (" << p.x << ", " << p.y << ") shows " << seen.r << " "
                                << seen.g << " " << seen.b << ", not the " << colorName << " button";
}

std::string Container(const std::string& dump, const std::string& name) {
  const size_t at = dump.find(" " + name + " {");
  if (at == std::string::npos) return "";
  const size_t end = dump.find('\n', at);
  return dump.substr(at + name.size() + 2, end - at - name.size() - 2);
}

// First launch to a completed level, a timed level lost until the lives run out, a bought life, a replay,
// a quit from the pause page, the music switched off, and a restart that finds everything as it was left.
// Only taps drive the game; the save file is read with velmora-tool after every step that must persist.
TEST_F(GameScenarioTest, AWholeOfflineSessionAcrossARestart) {
  Kiln::Application::SetAssetsPath(TimedAssets(root / "assets"));
  auto gameOver = [] { return UIController::IsDisplayed<UIGameOver>() && UIController::GetPage<UIGameOver>()->replayButton->GetTransform().LocalScale().x >= 0.999f; };
  {
    GameDriver game(DataDir());
    auto* menu = UIController::GetPage<UIMainMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(UIController::IsDisplayed(menu)) << "a player past the first lesson starts at the menu";
    game.Step(40);
    ExpectFace(game.Screenshot("menu"), menu->playButton.Get(), "green", "main menu");
    EXPECT_EQ(menu->playButtonText->text, "LEVEL 1");
    const int startCoins = CurrencyController::Get(CurrencyType::Coins);
    EXPECT_EQ(LivesSystem::Lives(), 5);

    // Level 1, played to its end with taps on the board.
    ASSERT_TRUE(game.Tap(menu->playButton.Get()));
    ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UIGame>() && LevelController::Level() != nullptr; }, 120));
    EXPECT_TRUE(LivesSystem::IsLifeLocked()) << "a level reserves a life";
    game.Step(30);
    ExpectFace(game.Screenshot("level1"), UIController::GetPage<UIGame>()->pauseButton.Get(), "blue", "in-game page");
    ASSERT_TRUE(game.PlayLevel());
    auto* complete = UIController::GetPage<UIComplete>();
    ASSERT_TRUE(game.StepUntil([&] { return complete->ButtonsReady() && complete->nextLevelButton->GetTransform().LocalScale().x >= 0.999f; }, 600));
    EXPECT_EQ(complete->CurrentReward(), 50);
    ExpectFace(game.Screenshot("complete"), complete->nextLevelButton.Get(), "green", "completion page");
    EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), startCoins + 50) << "the flown coins land in the wallet";
    std::string dump = GameDriver::SaveDump(DataDir());
    EXPECT_EQ(Container(dump, "currency:0"), "{\"amount\":" + std::to_string(startCoins + 50) + "}") << dump;
    EXPECT_NE(Container(dump, "level").find("\"MaxReachedLevelIndex\":1"), std::string::npos) << dump;

    // Level 2 has a six-second timer and is left alone until it runs out, again and again until no life
    // is left: then the replay opens the add-lives panel instead.
    ASSERT_TRUE(game.Tap(complete->nextLevelButton.Get()));
    // Level 2 opens the first power-up: its announcement holds the clock until the player has read it.
    ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UIGame>() && GameController::IsGameActive(); }, 120));
    if (Brindle::PUUIUnlockPanel* unlock = UIController::GetPage<UIGame>()->PowerUpsUIController()->PowerUpUnlockPanel();
        unlock->IsOpened()) {
      ASSERT_TRUE(game.TapWhenReachable(unlock->closeButton.Get()));
    }
    auto* over = UIController::GetPage<UIGameOver>();
    for (int expectedLives = 5; expectedLives >= 0; --expectedLives) {
      ASSERT_TRUE(game.StepUntil(gameOver, 600)) << "lives " << expectedLives;
      EXPECT_EQ(LivesSystem::Lives(), expectedLives);
      if (expectedLives == 5) {
        ExpectFace(game.Screenshot("gameover"), over->replayButton.Get(), "green", "game-over page");
        dump = GameDriver::SaveDump(DataDir());
        EXPECT_NE(Container(dump, "Lives").find("\"LifeLocked\":true"), std::string::npos) << dump;
      }
      ASSERT_TRUE(game.Tap(over->replayButton.Get()));
      if (expectedLives == 0) break;
      ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UIGame>() && GameController::IsGameActive(); }, 120));
    }
    auto* addLives = UIController::GetPage<UIAddLivesPanel>();
    ASSERT_TRUE(game.StepUntil([&] { return UIController::IsDisplayed(addLives); }, 60)) << "no life: no replay";
    EXPECT_FALSE(GameController::IsGameActive());
    game.Step(30);
    ExpectFace(game.Screenshot("addlives"), addLives->buyLifeButton.Get(), "green", "add-lives panel");
    ASSERT_TRUE(game.Tap(addLives->buyLifeButton.Get()));
    EXPECT_EQ(LivesSystem::Lives(), 1);
    EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), startCoins + 50 - 200);
    ASSERT_TRUE(game.Tap(addLives->closeButton.Get()));
    game.Step(30);

    // The bought life pays for the replay; then pause (the clock stands still) and quit to the menu.
    ASSERT_TRUE(game.Tap(over->replayButton.Get()));
    ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UIGame>() && GameController::IsGameActive(); }, 120));
    EXPECT_EQ(LivesSystem::Lives(), 0);
    game.Step(40);  // the replay's overlay uncovers the board
    ASSERT_TRUE(game.Tap(UIController::GetPage<UIGame>()->pauseButton.Get()));
    auto* pause = UIController::GetPage<UIPause>();
    ASSERT_TRUE(UIController::IsDisplayed(pause));
    game.Step(30);
    const float left = LevelController::Timer().CurrentTime();
    ExpectFace(game.Screenshot("pause"), pause->continueButton.Get(), "green", "pause page");
    game.Step(60);
    EXPECT_EQ(LevelController::Timer().CurrentTime(), left) << "the timer stands still while paused";
    ASSERT_TRUE(game.Tap(pause->quitButton.Get()));
    ASSERT_TRUE(pause->levelQuitPopUp->IsOpened());
    ExpectFace(game.Screenshot("quit"), pause->levelQuitPopUp->confirmButton.Get(), "red", "quit popup");
    ASSERT_TRUE(game.Tap(pause->levelQuitPopUp->confirmButton.Get()));
    ASSERT_TRUE(game.StepUntil([&] { return UIController::IsDisplayed(menu) && !GameController::IsGameActive(); }, 120));
    EXPECT_FALSE(LivesSystem::IsLifeLocked()) << "the reserved life is spent, not kept for later";
    EXPECT_EQ(menu->playButtonText->text, "LEVEL 2");

    // Music off in the settings popup.
    game.Step(40);
    ASSERT_TRUE(game.Tap(menu->settingsButton.Get()));
    auto* settings = UIController::GetPage<UISettings>();
    ASSERT_TRUE(game.StepUntil([&] { return UIController::IsDisplayed(settings); }, 30));
    game.Step(30);
    SettingsSoundToggleButton* music = nullptr;
    for (auto* toggle : settings->GetGameObject().GetComponentsInChildren<SettingsSoundToggleButton>()) {
      if (toggle->type == Brindle::AudioType::Music) music = toggle;
    }
    ASSERT_NE(music, nullptr);
    ExpectFace(game.Screenshot("settings"), music->Button(), "rowFace", "settings popup");
    ASSERT_TRUE(game.Tap(music->Button()));
    EXPECT_EQ(Brindle::AudioController::GetVolume(Brindle::AudioType::Music), 0.0f);
    EXPECT_EQ(music->stateText->text, "OFF");
    ASSERT_TRUE(game.Tap(settings->closeButton.Get()));
    game.Step(30);
  }
  std::string dump = GameDriver::SaveDump(DataDir());
  EXPECT_NE(Container(dump, "audio").find("\"volumes\":[0,1]"), std::string::npos) << dump;
  EXPECT_NE(Container(dump, "Lives").find("\"LivesCount\":0,\"LifeLocked\":false"), std::string::npos) << dump;

  // A new process on the same data: coins, lives, level and the music switch are as they were left.
  {
    GameDriver game(DataDir());
    auto* menu = UIController::GetPage<UIMainMenu>();
    ASSERT_TRUE(UIController::IsDisplayed(menu));
    game.Step(40);
    ExpectFace(game.Screenshot("menu-again"), menu->playButton.Get(), "green", "main menu after the restart");
    EXPECT_EQ(menu->playButtonText->text, "LEVEL 2");
    EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 150);
    EXPECT_EQ(LivesSystem::Lives(), 0);
    EXPECT_EQ(Brindle::AudioController::GetVolume(Brindle::AudioType::Music), 0.0f);
    // Without a life the play button opens the add-lives panel and no level starts.
    ASSERT_TRUE(game.Tap(menu->playButton.Get()));
    game.Step(30);
    EXPECT_TRUE(UIController::IsDisplayed<UIAddLivesPanel>());
    EXPECT_FALSE(GameController::IsGameActive());
  }
}

// Two accounts on one device: the second signs in where the first switched the music off. The first
// account's save is cleared at the sign-in, and nothing of it, the sound settings included, reaches the
// second account's save.
TEST_F(GameScenarioTest, AnotherAccountOnTheDeviceStartsWithItsOwnSoundSettings) {
  const auto profile = [&](const char* active) {
    const std::string path = (root / (std::string(active) + ".json")).string();
    std::ofstream(path) << R"({"accounts":[{"userId":"first"},{"userId":"second"}],"activeAccount":")" << active
                        << R"(","cloudFolder":")" << (root / "cloud").string() << R"(","delaysMs":{"default":0}})";
    return path;
  };
  const auto toggle = [](Brindle::AudioType type) -> SettingsSoundToggleButton* {
    for (auto* t : UIController::GetPage<UISettings>()->GetGameObject().GetComponentsInChildren<SettingsSoundToggleButton>()) {
      if (t->type == type) return t;
    }
    return nullptr;
  };
  {
    GameDriver game(DataDir(), 540, 960, profile("first"));
    game.Step(40);
    ASSERT_TRUE(game.Tap(UIController::GetPage<UIMainMenu>()->settingsButton.Get()));
    ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UISettings>(); }, 30));
    game.Step(30);
    ASSERT_NE(toggle(Brindle::AudioType::Music), nullptr);
    ASSERT_TRUE(game.Tap(toggle(Brindle::AudioType::Music)->Button()));
    game.Step(10);
  }
  ASSERT_NE(Container(GameDriver::SaveDump(DataDir()), "audio").find("\"volumes\":[0,1]"), std::string::npos);
  {
    // A new player, who starts in the first level's lesson; the sound goes off as the settings switch does it.
    GameDriver game(DataDir(), 540, 960, profile("second"));
    EXPECT_EQ(Brindle::AudioController::GetVolume(Brindle::AudioType::Music), 1.0f);
    Brindle::AudioController::SetVolume(Brindle::AudioType::Sound, 0.0f);
    game.Step(10);
  }
  const std::string dump = GameDriver::SaveDump(DataDir());
  EXPECT_NE(Container(dump, "audio").find("\"volumes\":[1,0]"), std::string::npos) << dump;
}

}  // namespace
}  // namespace Velmora
