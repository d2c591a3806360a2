#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "App/AppRuntime.h"
#include "App/DemoScene.h"
#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Engine/SceneManager.h"
#include "Framework/LoadingScreen.h"

namespace Velmora {
namespace {

TEST(DemoSceneTest, RunsHeadlessAndItsFrameShowsThePlanks) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velmora-demo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    RuntimeOptions options;
    options.headless = true;
    options.dataDir = dir.string();
    AppRuntime runtime(options);
    DemoScene::Register();
    DemoScene::Start(runtime);
    EXPECT_EQ(runtime.Run(100), 100);

    EXPECT_EQ(Kiln::SceneManager::ActiveSceneIndex(), DemoScene::BoardSceneIndex);
    EXPECT_FALSE(Brindle::LoadingScreen::IsShown()) << "the loading screen has faded out";
    ASSERT_NE(Kiln::GameObject::Find(std::string(DemoScene::PlankNamePrefix) + "0"), nullptr);

    const Kiln::FrameImage image = runtime.GetRender().GetRenderer()->Capture();
    // The red plank hangs in the upper half of the board; the blue one below it.
    const Kiln::Color red = Kiln::Color::FromBytes(230, 76, 70);
    const Kiln::Color blue = Kiln::Color::FromBytes(64, 140, 242);
    EXPECT_GT(image.CountPixels({0, 0, 540, 480}, red, 10), 1500);
    EXPECT_GT(image.CountPixels({0, 240, 540, 600}, blue, 10), 1500);
  }
  DemoScene::UnloadServices();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Velmora
