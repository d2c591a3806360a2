#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "App/AppRuntime.h"
#include "App/DemoScene.h"
#include "App/GameScene.h"
#include "App/StageRunner.h"
#include "Engine/Application.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

std::map<std::string, std::string> States() {
  std::map<std::string, std::string> states;
  for (const Kiln::StaticReset::Entry& entry : Kiln::StaticReset::Entries()) {
    states[entry.name] = entry.state != nullptr ? entry.state() : "(no state function)";
  }
  return states;
}

// After the game has run headless (the demo with its services, then a level on the board) one reset puts
// every registered piece of process-wide state back where the program started.
TEST(StaticResetTest, OneResetAfterAHeadlessRunRestoresEveryRegisteredState) {
  const std::map<std::string, std::string> first = States();
  // A class registers from its own source file, which is part of a program exactly when the program uses
  // the class; these are among what the runs below use.
  for (const char* name : {"World", "PhysicsSystem", "PlayerPrefs", "Tween", "UIController", "LoadingScreen",
                           "CurrencyCloud", "AudioController", "SaveController", "LevelController", "Haptic"}) {
    EXPECT_TRUE(first.count(name)) << name << " is not registered";
  }
  for (const auto& [name, state] : first) EXPECT_NE(state, "(no state function)") << name;

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmora-reset-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  RuntimeOptions options;
  options.headless = true;
  options.dataDir = dir.string();
  testing::internal::CaptureStdout();
  EXPECT_GT(DemoScene::Run(options, 240), 0);
  const std::string levels = (std::filesystem::path(Kiln::Application::AssetsPath()) / "game" / "levels.json").string();
  EXPECT_EQ(StageRunner::Run(levels, 1, options, 120), 0);
  EXPECT_GT(GameScene::Run(options, 120), 0);
  testing::internal::GetCapturedStdout();
  const std::map<std::string, std::string> afterRun = States();

  const int completed = Kiln::StaticReset::ResetAll();
  EXPECT_EQ(completed, static_cast<int>(Kiln::StaticReset::Entries().size()));
  const std::map<std::string, std::string> afterReset = States();
  int changedByRun = 0;
  for (const auto& [name, state] : first) {
    EXPECT_EQ(afterReset.at(name), state) << name << " is not back to its first state";
    if (afterRun.at(name) != state) ++changedByRun;
  }
  EXPECT_GT(changedByRun, 0) << "the run left no state behind, so the reset was not exercised";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Velmora
