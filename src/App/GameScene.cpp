/*
 * Builds the start and game scenes in code and runs them on a runtime. Register ties each scene
 * index to its build function, Start loads the first scene, and the initializer created there
 * leads on to the second. BuildGame works from the data outwards: it loads layout, settings and
 * levels, then adds the controllers, the board camera and the UI pages, and configures
 * GameController last with references to what came before. Run wraps all this and resets the
 * static services once the runtime is gone.
 */
#include "App/GameScene.h"

#include <memory>
#include <string>

#include "App/BoardCamera.h"
#include "App/BoardEffects.h"
#include "App/GameInitModules.h"
#include "Sdk/Host/SdkInitModule.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/SceneManager.h"
#include "Engine/StaticReset.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/AudioMusicSource.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/FloatingTextController.h"
#include "Framework/InitModule.h"
#include "Framework/Initializer.h"
#include "Framework/LevelMap.h"
#include "Framework/LoadingScreen.h"
#include "Framework/ParticlesController.h"
#include "Framework/Tween.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/BoardFeedback.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/PlanksSkinData.h"
#include "Game/PowerUps/PUBoardBehaviors.h"
#include "Game/ProgressCheckpoint.h"
#include "Game/RaycastController.h"
#include "Game/TutorialController.h"
#include "Framework/UI/TutorialOverlay.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUController.h"
#include "Progression/PUDatabase.h"
#include "Progression/PUSettings.h"
#include "Save/SaveController.h"
#include "UI/Screens/BackButtonHandler.h"
#include "UI/Screens/GameScreensBridge.h"
#include "UI/Screens/MonetizationSettings.h"
#include "UI/Screens/ScreenWidgets.h"
#include "UI/Screens/UIComplete.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "UI/Screens/UISettings.h"
#include "UI/Screens/UIStore.h"
#include "UI/Services/Overlay/Overlay.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Tutorials/TutorialFactory.h"

namespace Velmora {

namespace {

// A failed load gives an empty GameData instead of null, because BuildGame reads
// settings->boardData without testing settings first. The game still opens, with the error in the
// log.
std::shared_ptr<GameData> LoadSettings() {
  std::shared_ptr<GameData> settings;
  std::string error;
  if (!BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) {
    Kiln::Log::Error("[Game]: game settings cannot be loaded, no level can be played: " + error);
    return std::make_shared<GameData>();
  }
  return settings;
}

std::shared_ptr<LevelDatabase> LoadLevels() {
  auto levels = std::make_shared<LevelDatabase>();
  std::string error;
  const std::string path = Kiln::Application::AssetsPath() + "/game/levels.json";
  if (!BoardAssets::TryLoadLevelsFile(path, *levels, error)) {
    Kiln::Log::Error("[Game]: level catalogue cannot be loaded, no level can be played: " + error);
    // A fresh database is returned so that nothing half read from a broken file is kept.
    return std::make_shared<LevelDatabase>();
  }
  return levels;
}

// Unlike the two loaders above, this one returns null on failure, and BuildGame then leaves the
// power-up controller out.
std::shared_ptr<Brindle::PUDatabase> LoadPowerUps() {
  auto database = std::make_shared<Brindle::PUDatabase>();
  std::string error;
  if (!Brindle::PUDatabase::TryLoadShipped(*database, error)) {
    Kiln::Log::Error("[Power Ups]: power-up database cannot be loaded: " + error);
    return nullptr;
  }
  // A refused entry does not fail the load: the rest of the database is still returned, and each
  // refusal gets its own log line.
  for (const std::string& refused : database->refusedEntries) {
    Kiln::Log::Error(std::string("[Power Ups]: ") + Brindle::PUDatabase::AssetFileName + ": " + refused +
                     "; the game goes on without that power-up");
  }
  return database;
}

// A power-up counts when its prefab is set directly or when a template is registered under its
// prefab name. The first match settles it, and an empty database gives false.
bool AnyBehaviorRegistered(const Brindle::PUDatabase& database) {
  for (const auto& settings : database.PowerUps()) {
    if (settings->behaviorPrefab.Valid() || Brindle::PUDatabase::FindBehaviorTemplate(settings->behaviorPrefabName).Valid()) {
      return true;
    }
  }
  return false;
}

// BuildGame later fetches the UIController from this object to hand it to GameController, so that
// component has to stay on the root.
Kiln::GameObject* BuildUIRoot() {
  Kiln::GameObject* ui = Kiln::GameObject::Create(GameScene::UIRootName);
  Brindle::RectTransform::Ensure(*ui);
  ui->AddComponent<Brindle::Canvas>();
  auto* scaler = ui->AddComponent<Brindle::CanvasScaler>();
  // At least the whole 1080 x 1920 layout stays on screen at every aspect ratio.
  scaler->screenMatchMode = Brindle::CanvasScaler::ScreenMatchMode::Expand;
  ui->AddComponent<Brindle::GraphicRaycaster>();
  ui->AddComponent<Brindle::UIController>();
  ui->AddComponent<GameScreensBridge>();
  ui->AddComponent<BackButtonHandler>();
  return ui;
}

Brindle::LevelMap* BuildMap(Kiln::Transform& ui) {
  Brindle::RectTransform* layer = UIKit::MakeStretched(ui, "Map Layer");
  auto* canvas = layer->GetGameObject().AddComponent<Brindle::Canvas>();
  // Gives the map its own place in the drawing order, independent of the root canvas it sits
  // under.
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.map", 0));
  // The map scrolls in the band the menu's header and footer leave, so the current level sits in view.
  const float top = UILayout::Value("map.top", 430.0f);
  const float bottom = UILayout::Value("map.bottom", 560.0f);
  Brindle::RectTransform* area = UIKit::MakeStretched(layer->GetTransform(), "Level Map");
  // The insets cut the band out of the full-screen layer. With the fallback values on a layer 1920
  // units high, 560 come off the bottom and 430 off the top, leaving a band of 930.
  area->SetOffsetMin({0.0f, bottom});
  area->SetOffsetMax({0.0f, -top});
  // Its background covers the whole screen and comes first (behind the nodes the map adds); hiding the
  // map hides it too.
  Brindle::Image* background = UIKit::MakeBackdrop(area->GetTransform(), "Map Background", UILayout::Color("mapBackground"));
  background->raycastTarget = false;
  // Undoes the band's insets so the background reaches the screen edges again: 930 + 560 + 430 =
  // 1920. These two offsets must use the same top and bottom as the area, or a strip stays
  // uncovered.
  background->Rect().SetOffsetMin({0.0f, -bottom});
  background->Rect().SetOffsetMax({0.0f, top});
  return area->GetGameObject().AddComponent<Brindle::LevelMap>();
}

}  // namespace

// The host module is passed in directly, so a factory registered through SetHostModule is not
// consulted for this list.
void GameScene::BuildStart() {
  Kiln::GameObject* object = Kiln::GameObject::Create("Initializer");
  auto* initializer = object->AddComponent<Brindle::Initializer>();
  // The game starts only through the host session: its module holds the game scene until the session is ready.
  initializer->Configure(
      GameInitModules::Build(GameSceneIndex, [] { return std::make_unique<Velmora::Sdk::SdkInitModule>(); }));
}

void GameScene::BuildGame() {
  // Comes before everything else because the colours, bands and orders below are read from the
  // layout. Start loads it too, but BuildGame does not rely on having been reached that way.
  UILayout::LoadShipped();
  UIKit::RegisterIcons();
  if (Kiln::RenderSystem* render = Kiln::RenderSystem::Current()) render->SetClearColor(UILayout::Color("worldBackground"));
  std::shared_ptr<GameData> settings = LoadSettings();
  std::shared_ptr<LevelDatabase> levels = LoadLevels();
  // Set before any component is added, so the settings are already in place for whatever reads
  // them while the scene is being put together.
  GameController::SetData(settings);

  Kiln::GameObject* root = Kiln::GameObject::Create(RootName);
  root->AddComponent<InputController>();
  root->AddComponent<Brindle::ParticlesController>();
  root->AddComponent<Brindle::FloatingTextController>();
  auto* music = root->AddComponent<Brindle::AudioMusicSource>();
  // Must come before the check below, which looks templates up by name. Registered later, they
  // would not be found and the power-up controller could be left out.
  Brindle::RegisterPowerUpBehaviors();
  // The power-up controller comes with its behaviours: without any registered it would only report each
  // power-up as missing.
  if (std::shared_ptr<Brindle::PUDatabase> database = LoadPowerUps(); database != nullptr && AnyBehaviorRegistered(*database)) {
    root->AddComponent<Brindle::PUController>()->database = database;
  }
  root->AddComponent<LevelController>();
  // Kept in a variable because its overlay can only be attached further down, once the UI root
  // exists.
  auto* tutorials = root->AddComponent<Brindle::TutorialController>();

  Kiln::GameObject* catcher = Kiln::GameObject::Create(CatcherName);
  auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
  zone->SetSize({60.0f, 3.0f});
  // As a trigger the zone notices planks that reach it without stopping them like a solid floor.
  zone->SetIsTrigger(true);
  catcher->AddComponent<PlanksCatcherBehavior>();
  auto* camera = root->AddComponent<BoardCamera>();
  camera->catcher = catcher;
  camera->fit.topBand = UILayout::Value("board.topBand", 440.0f);
  camera->fit.bottomBand = UILayout::Value("board.bottomBand", 300.0f);
  // Board data may be absent, for example after a failed settings load; the fit then keeps its own
  // default board size.
  if (settings->boardData != nullptr) camera->fit.boardSize = settings->boardData->boardSize;
  // Called once the catcher, both bands and the board size are set, since the fit is worked out
  // from them.
  camera->Apply();

  Kiln::GameObject* ui = BuildUIRoot();
  Kiln::Transform& uiT = ui->GetTransform();
  // Built before the menu, which needs a pointer to the map.
  Brindle::LevelMap* map = BuildMap(uiT);
  UIMainMenu* menu = UIMainMenu::Build(uiT);
  menu->levelMap = map;
  UIGame::Build(uiT);
  UIComplete::Build(uiT);
  UIGameOver::Build(uiT);
  Brindle::UIStore::Build(uiT);
  UIPause::Build(uiT);
  UISettings::Build(uiT);
  ScreenWidgets::BuildAddLivesPanel(uiT);
  tutorials->tutorialOverlay =
      Brindle::TutorialOverlay::Build(uiT, static_cast<int>(UILayout::Value("order.tutorial", 42)), UILayout::Color("tutorialDim"),
                                      UILayout::Size("tutorial.hand", {150.0f, 190.0f}));
  Brindle::TutorialFactory::BuildShipped(root->GetTransform());

  // Added last so that the UI, the music source and the map exist when it is wired up. Configure
  // follows the three assignments, so the controller has its references by the time it receives
  // the data.
  auto* controller = root->AddComponent<GameController>();
  controller->uiController = ui->GetComponent<Brindle::UIController>();
  controller->musicSource = music;
  controller->mapBehavior = map;
  controller->Configure(settings, levels);
}

void GameScene::Register() {
  Kiln::SceneManager::RegisterScene(StartSceneIndex, "Start", [] { BuildStart(); });
  Kiln::SceneManager::RegisterScene(GameSceneIndex, "Game", [] { BuildGame(); });
}

// The layout is loaded here as well because the start scene needs the background colour before
// BuildGame has run.
void GameScene::Start(AppRuntime& runtime) {
  UILayout::LoadShipped();
  runtime.GetRender().SetClearColor(UILayout::Color("worldBackground"));
  Kiln::SceneManager::LoadScene(StartSceneIndex);
}

int64_t GameScene::Run(const RuntimeOptions& options, int64_t maxFrames) {
  int64_t ran = 0;
  {
    // The inner block ends the runtime before the static services are reset. The effects object is
    // declared after the runtime, so it is destroyed first, while the runtime still exists.
    AppRuntime runtime(options);
    // The board's sounds and particles (a refused move's knock among them) reach the player.
    BoardEffects effects;
    // The scenes have to be registered before Start asks for one by index.
    Register();
    Start(runtime);
    ran = runtime.Run(maxFrames);
  }
  UnloadServices();
  return ran;
}

// Resets what is registered under the Session scope. The host slot in GameInitModules is
// registered under Process instead.
void GameScene::UnloadServices() { Kiln::StaticReset::Reset(Kiln::ResetScope::Session); }

}  // namespace Velmora
