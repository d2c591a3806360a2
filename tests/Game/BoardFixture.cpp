/*
 * Prepares a board that tests can fill with stages of their own. SetUp parses the JSON skin,
 * starts the level controller with it and adds the catch zone; Play then hands a stage to the
 * controller, and the index helpers read the resulting objects from the stage loader. Play has to
 * come before those helpers.
 */
#include "BoardFixture.h"

#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/BoardFeedback.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/RaycastController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

// The two plank types differ in collider kind, one primitive and one polygon. The polygon's
// corners at -1 and 1 match the 2 x 2 sprite.
const char* const SkinJson = R"({
  "layerColors": ["#FF0000", "#00FF00", "#0000FF"],
  "plankHole": {"radius": 0.2, "outline": 0.05},
  "baseHole": {"radius": 0.25},
  "screw": {"headRadius": 0.25, "colliderRadius": 0.12},
  "board": {"size": [6, 8]},
  "planks": [
    {"type": "Normal_size_3", "colliderType": "Primitive", "mass": 1,
     "sprite": {"kind": "box", "size": [3, 0.6]}, "colliders": [{"box": [0, 0, 3, 0.6]}]},
    {"type": "Custom_shape_Square_big", "colliderType": "Polygon", "mass": 2,
     "sprite": {"kind": "box", "size": [2, 2]},
     "colliders": [{"polygon": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}]}
  ]
})";

}  // namespace

void BoardFixture::SetUp() {
  TestApp::SetUp();
  // New game data for every test, so nothing saved in it carries over.
  GameController::SetData(std::make_shared<GameData>());
  std::shared_ptr<PlanksSkinData> skin;
  std::string error;
  // A failed ASSERT in SetUp makes the test framework skip the test body.
  ASSERT_TRUE(BoardAssets::TryParseSkin(SkinJson, skin, error)) << error;
  root = Kiln::GameObject::Create("Level Controller");
  controller = root->AddComponent<LevelController>();
  ASSERT_TRUE(controller->Init(skin, std::make_shared<LevelDatabase>(), error)) << error;
  Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
  catcher->GetTransform().SetPosition({0, -12, 0});
  auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
  zone->SetSize({40, 4});
  // As a trigger the zone notices planks without stopping them. Centred at y -12 and 4 high, it
  // spans -14 to -10.
  zone->SetIsTrigger(true);
  catcher->AddComponent<PlanksCatcherBehavior>();
  // Past the first 0.1 s of the run, so screws arriving may turn hanging planks.
  StepFrames(8);
}

void BoardFixture::TearDown() {
  TestApp::TearDown();
}

PlankLevelData BoardFixture::Plank(int layer, float x, float y, std::vector<Kiln::Vector3> holes, PlankType type,
                                   float rotation, Kiln::Vector3 scale) {
  PlankLevelData p;
  p.plankType = type;
  p.plankLayer = layer;
  p.position = {x, y, 0};
  p.rotation = {0, 0, rotation};
  p.scale = scale;
  p.screwsPositions = std::move(holes);
  return p;
}

void BoardFixture::Play(StageData data, bool waitForPhysics) {
  // Stored before playing, so that the controller works on data that outlives this call.
  stage = std::move(data);
  LevelController::PlayStage(stage);
  // Pass false to look at the board before physics resumes.
  if (waitForPhysics) StepFrames(15);
}

PlankBehavior* BoardFixture::PlankAt(int index) const {
  // A negative index becomes a huge size_t, so at() rejects it like one past the end.
  return LevelController::GetStageLoader()->Planks().at(static_cast<size_t>(index));
}

ScrewBehavior* BoardFixture::ScrewAt(int index) const {
  return LevelController::GetStageLoader()->Screws().at(static_cast<size_t>(index));
}

BaseHoleBehavior* BoardFixture::HoleAt(int index) const {
  return LevelController::GetStageLoader()->BaseHoles().at(static_cast<size_t>(index));
}

}  // namespace Velmora
