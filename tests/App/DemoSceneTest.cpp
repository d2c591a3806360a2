#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include <SDL.h>
#include <cstdlib>

#include "App/AppRuntime.h"
#include "App/DemoScene.h"
#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Engine/SceneManager.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/LoadingScreen.h"
#include "Framework/ParticlesController.h"
#include "Framework/UI/Text.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/HingeJoint2D.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

Brindle::Text* Label(const char* name) {
  Kiln::GameObject* object = Kiln::GameObject::Find(name);
  return object != nullptr ? object->GetComponent<Brindle::Text>() : nullptr;
}

TEST(DemoSceneTest, RunsHeadlessShowsThePlanksAndATapOnDropPaysCoinsAndDropsThem) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velmora-demo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    RuntimeOptions options;
    options.headless = true;
    options.dataDir = dir.string();
    std::string error;
    ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse("wait 100\ntap 270 860\nwait 400\n", options.script, error))
        << error;
    AppRuntime runtime(options);
    DemoScene::Register();
    DemoScene::Start(runtime);
    EXPECT_EQ(runtime.Run(100), 100);

    EXPECT_EQ(Kiln::SceneManager::ActiveSceneIndex(), DemoScene::BoardSceneIndex);
    EXPECT_FALSE(Brindle::LoadingScreen::IsShown()) << "the loading screen has faded out";
    ASSERT_NE(Kiln::GameObject::Find(std::string(DemoScene::PlankNamePrefix) + "0"), nullptr);

    const Kiln::FrameImage image = runtime.GetRender().GetRenderer()->Capture();
    // The red plank hangs in the upper half of the board; the blue one below it; DROP at the bottom.
    const Kiln::Color red = Kiln::Color::FromBytes(230, 76, 70);
    const Kiln::Color blue = Kiln::Color::FromBytes(64, 140, 242);
    const Kiln::Color green = Kiln::Color::FromBytes(80, 200, 120);
    EXPECT_GT(image.CountPixels({0, 0, 540, 480}, red, 10), 1500);
    EXPECT_GT(image.CountPixels({0, 240, 540, 600}, blue, 10), 1500);
    EXPECT_GT(image.CountPixels({135, 800, 270, 120}, green, 10), 5000);
    EXPECT_GT(image.CountPixels({0, 20, 540, 80}, Kiln::Color::FromBytes(255, 204, 72), 10), 300) << "title drawn";

    // The tap on DROP (before the screws come out by themselves) flies 8 coins to the counter and both planks
    // fall into the catch zone, whose trigger counts them and fires confetti.
    runtime.Run(12);
    EXPECT_GT(Brindle::CurrencyCloud::FlyingCount(), 0u);
    runtime.Run(100);
    ASSERT_NE(Label(DemoScene::CoinLabelName), nullptr);
    EXPECT_EQ(Label(DemoScene::CoinLabelName)->text, "Coins: 8");
    EXPECT_EQ(Label(DemoScene::CaughtLabelName)->text, "Planks caught: 2");
    EXPECT_GT(Brindle::ParticlesController::PlayingCount(), 0u);
  }
  Kiln::StaticReset::ResetAll();
  std::filesystem::remove_all(dir);
}

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.which = 0;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

// A person in front of the window: a click on DROP pulls the screws and flies coins, closing the window ends
// the run. SDL's dummy video driver gives a real window without a display.
TEST(DemoSceneTest, WindowedClickReachesTheDropButtonAndClosingTheWindowQuits) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velmora-demo-w-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    RuntimeOptions options;
    options.dataDir = dir.string();
    AppRuntime runtime(options);
    if (runtime.Headless()) GTEST_SKIP() << "no window could be opened";
    DemoScene::Register();
    DemoScene::Start(runtime);
    Kiln::SceneManager::LoadScene(DemoScene::BoardSceneIndex);  // straight to the board, no loading screen
    runtime.GetApp().StepFrames(3);
    Kiln::GameObject* plank = Kiln::GameObject::Find(std::string(DemoScene::PlankNamePrefix) + "0");
    ASSERT_NE(plank, nullptr);
    ASSERT_TRUE(plank->GetComponent<Kiln::HingeJoint2D>()->Enabled());

    // The DROP button sits at the bottom centre: 200 canvas units up at half scale on a 540x960 window.
    PushMouse(SDL_MOUSEBUTTONDOWN, 270, 860);
    runtime.GetApp().StepFrames(1);
    PushMouse(SDL_MOUSEBUTTONUP, 270, 860);
    runtime.GetApp().StepFrames(1);
    EXPECT_FALSE(plank->GetComponent<Kiln::HingeJoint2D>()->Enabled()) << "the click did not reach DROP";
    EXPECT_GT(Brindle::CurrencyCloud::FlyingCount(), 0u);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_LT(runtime.Run(-1), 5) << "closing the window must end the run";
  }
  Kiln::StaticReset::ResetAll();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Velmora
