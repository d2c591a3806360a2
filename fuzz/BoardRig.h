#pragma once
// Builds and steps stages for the board fuzz targets: the level controller with a skin, a catch zone below the
// board, and the fixed-step headless engine. What the readers accept must build and run without an abort.

#include <memory>
#include <string>

#include "Engine/GameObject.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Transform.h"
#include "FuzzSupport.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"

namespace Velmora::Fuzz {

// The shipped skin, read once.
inline std::shared_ptr<PlanksSkinData> ShippedSkin() {
  static std::shared_ptr<PlanksSkinData> skin = [] {
    std::string text, error;
    std::shared_ptr<PlanksSkinData> read;
    Check(BoardAssets::TryReadFile(std::string(VELMORA_SOURCE_ASSETS) + "/game/board_skin.json", text, error) &&
              BoardAssets::TryParseSkin(text, read, error),
          "the shipped skin reads", error);
    return read;
  }();
  return skin;
}

// Plays each stage with the skin for a second of fixed steps.
inline void PlayStages(const std::shared_ptr<PlanksSkinData>& skin, const LevelData& level) {
  Engine engine;
  GameController::SetData(std::make_shared<GameData>());
  Kiln::GameObject* root = Kiln::GameObject::Create("Level Controller");
  auto* controller = root->AddComponent<LevelController>();
  std::string error;
  Check(controller->Init(skin, std::make_shared<LevelDatabase>(), error), "the level controller starts", error);
  Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
  catcher->GetTransform().SetPosition({0, -12, 0});
  auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
  zone->SetSize({40, 4});
  zone->SetIsTrigger(true);
  catcher->AddComponent<PlanksCatcherBehavior>();
  engine.App().StepFrames(2);
  for (size_t i = 0; i < level.stages.size() && i < 3; ++i) {
    StageData stage = level.stages[i];
    LevelController::PlayStage(stage);
    engine.App().StepFrames(60);
  }
}

}  // namespace Velmora::Fuzz
