#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/BaseBehavior.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

class ShippedLevelTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    Brindle::Tween::UnloadStatic();
    TestApp::SetUp();
    camera.SetViewport(540, 960);
    Kiln::Input::SetWorldToScreen(&camera);
  }
  void TearDown() override {
    TestApp::TearDown();
    Kiln::Input::SetWorldToScreen(nullptr);
    LevelController::UnloadStatic();
    ScrewBehavior::UnloadStatic();
    GameController::UnloadStatic();
    Brindle::Tween::UnloadStatic();
  }
  Kiln::OrthoCamera camera;
};

TEST_F(ShippedLevelTest, TheFirstLevelIsClearedByMovingItsScrewToTheUpperHole) {
  const std::string assets = Kiln::Application::AssetsPath();
  std::shared_ptr<GameData> settings;
  auto levels = std::make_shared<LevelDatabase>();
  std::string error;
  ASSERT_TRUE(BoardAssets::TryLoadShippedSettings(assets, settings, error)) << error;
  ASSERT_TRUE(BoardAssets::TryLoadLevelsFile(assets + "/game/levels.json", *levels, error)) << error;
  GameController::SetData(settings);
  Kiln::GameObject* root = Kiln::GameObject::Create("Level Controller");
  root->AddComponent<InputController>();
  ASSERT_TRUE(root->AddComponent<LevelController>()->Init(settings->boardData, levels, &error)) << error;
  Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
  catcher->GetTransform().SetPosition({0, -8, 0});
  auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
  zone->SetSize({40, 3});
  zone->SetIsTrigger(true);
  catcher->AddComponent<PlanksCatcherBehavior>();
  int cleared = 0;
  LevelController::StageCleared().Add([&] { ++cleared; });

  StageData stage = levels->GetLevel(0)->stages[0];
  LevelController::PlayStage(stage);
  StageLoader* loader = LevelController::GetStageLoader();
  const Kiln::Vector3 upper = loader->BaseHoles()[0]->Position();
  const Kiln::Vector3 lower = loader->BaseHoles()[1]->Position();
  auto tap = [&](Kiln::Vector3 at) {
    std::vector<Kiln::ScriptedInputSource::Command> commands;
    ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse(
        "tapworld " + std::to_string(at.x) + " " + std::to_string(at.y) + "\nwait 30\n", commands, error));
    GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
    StepFrames(31);
  };
  StepFrames(20);
  tap(lower);
  ASSERT_EQ(ScrewBehavior::SelectedScrew(), loader->Screws()[0]);
  tap(upper);
  EXPECT_TRUE(loader->BaseHoles()[0]->IsActive());
  EXPECT_FALSE(loader->BaseHoles()[1]->IsActive());
  for (int i = 0; i < 300 && cleared == 0; ++i) StepFrames(1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), loader->AmountOfPlanks());
}

}  // namespace
}  // namespace Velmora
