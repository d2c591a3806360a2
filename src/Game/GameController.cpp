#include "Game/GameController.h"
#include "Engine/StaticReset.h"

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/AudioMusicSource.h"
#include "Framework/FloatingTextController.h"
#include "Framework/LevelMap.h"
#include "Framework/LoadingScreen.h"
#include "Framework/ParticlesController.h"
#include "Framework/UI/UIController.h"
#include "Game/GameScreens.h"
#include "Game/LevelController.h"
#include "Game/ProgressCheckpoint.h"
#include "Game/TutorialController.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUController.h"
#include "Save/SaveController.h"
#include "UI/Services/Overlay/Overlay.h"

namespace Velmora {

namespace {
// The slot is created on first use and is never left null, since SetData and UnloadStatic put
// default settings in place of nothing. Replacing the settings can destroy the old object, so
// don't keep a reference from Data() across a SetData.
std::shared_ptr<const GameData>& DataSlot() {
  static std::shared_ptr<const GameData> data = std::make_shared<GameData>();
  return data;
}
}  // namespace

GameController* GameController::gameController = nullptr;
bool GameController::isGameActive = false;

const GameData& GameController::Data() { return *DataSlot(); }

void GameController::SetData(std::shared_ptr<const GameData> value) {
  DataSlot() = value != nullptr ? std::move(value) : std::make_shared<GameData>();
}

void GameController::Configure(std::shared_ptr<const GameData> settings, std::shared_ptr<const LevelDatabase> levels) {
  data = std::move(settings);
  configuredLevels = std::move(levels);
  configured = true;
}

void GameController::Awake() {
  // Does nothing without a Configure call, or when Initialise was already called directly.
  if (!configured || initialised) return;
  std::string error;
  if (!Initialise(data, configuredLevels, error)) {
    Kiln::Log::Error("[Game Controller]: the board cannot be built, no level can be played: " + error);
  }
  configuredLevels.reset();
}

bool GameController::Initialise(std::shared_ptr<const GameData> settings, std::shared_ptr<const LevelDatabase> levels,
                                std::string& error) {
  if (initialised) return true;
  // Set before any work, so the start-up is not repeated even when the board fails to build.
  initialised = true;
  gameController = this;
  data = settings != nullptr ? std::move(settings) : std::make_shared<GameData>();
  SetData(data);
  particlesController = GetComponent<Brindle::ParticlesController>();
  floatingTextController = GetComponent<Brindle::FloatingTextController>();
  levelController = GetComponent<LevelController>();
  powerUpController = GetComponent<Brindle::PUController>();
  if (mapBehavior == nullptr) mapBehavior = GetComponent<Brindle::LevelMap>();
  tutorialController = GetComponent<Brindle::TutorialController>();

  // The page controller first: pages and panels look it up as they are initialised.
  if (uiController != nullptr) Overlay::Init(uiController);
  if (particlesController != nullptr) particlesController->Init();
  if (floatingTextController != nullptr) floatingTextController->Init();
  if (musicSource != nullptr) musicSource->Init();
  if (powerUpController != nullptr) powerUpController->Init();
  bool boardReady = true;
  // Read the count before the next line moves the catalogue away; the map still needs it
  // afterwards.
  const int levelCount = levels != nullptr ? levels->AmountOfLevels() : 0;
  // A failure here is only remembered: the map, tutorials and pages are still initialised so that
  // the menu can open.
  if (levelController != nullptr) boardReady = levelController->Init(data->boardData, std::move(levels), error);
  if (mapBehavior != nullptr) {
    // An endless game has an open-ended map.
    mapBehavior->Init(data->infiniteLevels ? 0 : levelCount, [] { return LevelController::MaxReachedLevelIndex(); });
  }
  if (tutorialController != nullptr) tutorialController->Init();
  Brindle::UIController::Init();
  if (musicSource != nullptr) musicSource->Play();
  return boardReady;
}

void GameController::Start() {
  Brindle::ITutorial* first = nullptr;
  // The tutorial is considered only while the displayed level is the first one; a finished or
  // absent tutorial leads to the main menu.
  if (LevelController::DisplayedLevelIndex() == 0 && Data().showTutorial && tutorialController != nullptr) {
    first = Brindle::TutorialController::GetTutorial(Brindle::TutorialID::FirstLevel);
  }
  if (first != nullptr && !first->IsFinished()) {
    first->StartTutorial();
    LoadLevel(0, nullptr);
  } else {
    OpenMainMenu();
  }
  Brindle::LoadingScreen::MarkAsReadyToHide();
}

void GameController::OnDestroy() {
  // Clears the pointer only if it still refers to this object, so a newer instance stays
  // registered.
  if (gameController == this) gameController = nullptr;
  isGameActive = false;
}

void GameController::OnApplicationQuit() {
  if (SaveController::HasSave() && SaveController::IsSaveRequired()) SaveController::Save(false, false);
}

// The checks come before the life is locked, so the early exits have nothing to undo. From the
// lock onwards a failure has to give the life back and restore the menu.
bool GameController::LoadLevel(int index, std::function<void()> onLevelLoaded) {
  GameController* self = gameController;
  if (self == nullptr || self->levelController == nullptr) {
    Kiln::Log::Error("[Game Controller]: no game scene to play level " + std::to_string(index + 1) + " in");
    return false;
  }
  const LevelDatabase* levels = LevelController::Database();
  if (levels == nullptr || levels->AmountOfLevels() == 0 || LevelController::GetStageLoader() == nullptr) {
    Kiln::Log::Error("[Game Controller]: level " + std::to_string(index + 1) + " cannot be played: no level catalogue");
    return false;
  }
  LivesSystem::LockLife();
  if (self->mapBehavior != nullptr) self->mapBehavior->Hide();
  if (IGameScreens* screens = GameScreens::Get()) screens->ShowGamePage();
  // Raised before the level is built, so the flag is already true while the level controller
  // loads.
  isGameActive = true;
  if (!self->levelController->LoadLevel(index, std::move(onLevelLoaded))) {
    // Nothing to play after all: the life goes back and the menu returns.
    LivesSystem::UnlockLife(false);
    ReturnToMenu();
    return false;
  }
  return true;
}

void GameController::OpenMainMenu() {
  if (gameController != nullptr && gameController->mapBehavior != nullptr) gameController->mapBehavior->Show();
  if (IGameScreens* screens = GameScreens::Get()) screens->OpenMainMenu();
}

void GameController::OnLevelCompleted() {
  if (!isGameActive) return;
  Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().levelComplete);
  IGameScreens* screens = GameScreens::Get();
  if (screens != nullptr) {
    screens->PowerUpsLevelFinished();
    screens->HideGamePage([] {
      if (IGameScreens* s = GameScreens::Get()) s->ShowCompletePage();
    });
  }
  isGameActive = false;
  // A won level keeps its life: the lock goes with the completion, so a game closed on the completion page
  // does not spend it at the next start (the next level locks one again).
  LivesSystem::UnlockLife(false);
  ProgressCheckpoint::CommitCheckpoint(CheckpointReason::LevelComplete);
}

void GameController::OnLevelFailed() {
  // The same guard as for completion, so a level that was already won or left cannot fail as well.
  if (!isGameActive) return;
  IGameScreens* screens = GameScreens::Get();
  if (screens != nullptr) {
    screens->PowerUpsLevelFinished();
    screens->HideGamePage([] {
      if (IGameScreens* s = GameScreens::Get()) s->ShowGameOverPage();
    });
  }
  isGameActive = false;
  ProgressCheckpoint::CommitCheckpoint(CheckpointReason::LevelFailed);
}

void GameController::LoadNextLevel(std::function<void()> onLevelLoaded) {
  // The index is not advanced here. ReplayLevel passes the same value, so moving on depends on the
  // level controller having changed its displayed index already.
  LoadLevel(LevelController::DisplayedLevelIndex(), std::move(onLevelLoaded));
}

void GameController::ReplayLevel() {
  // Dropped before the overlay starts, so a completion or failure reported in the meantime has no
  // effect. LoadLevel raises it again inside the callback.
  isGameActive = false;
  Overlay::Show(
      OverlaySeconds,
      [] {
        if (IGameScreens* screens = GameScreens::Get()) screens->PowerUpsLevelFinished();
        // The result is ignored on purpose of the next step: the overlay is lifted even when
        // loading fails and the menu has returned.
        LoadLevel(LevelController::DisplayedLevelIndex(), nullptr);
        Overlay::Hide(OverlaySeconds, nullptr);
      },
      true);
}

void GameController::ReplayStage() {
  // A level completed while the restart was being asked for has no stage left to play again.
  if (!LevelController::HasStageToReload()) return;
  isGameActive = true;
  if (IGameScreens* screens = GameScreens::Get()) screens->PowerUpsLevelFinished();
  if (gameController != nullptr && gameController->levelController != nullptr) {
    gameController->levelController->ReloadStage();
  }
}

void GameController::ReturnToMenu() {
  // Lowered before unloading, so nothing reported while the level is torn down counts as a result.
  // LoadLevel also comes through here when it fails late.
  isGameActive = false;
  LevelController::UnloadLevel();
  OpenMainMenu();
}

void GameController::UnloadStatic() {
  // Refilled with defaults instead of emptied, so Data() can still be called after a reset.
  DataSlot() = std::make_shared<GameData>();
  isGameActive = false;
  gameController = nullptr;
  GameScreens::Set(nullptr);
}

KILN_STATIC_RESET("GameController", Kiln::ResetScope::Session, &GameController::UnloadStatic,
                  [] { return Kiln::ResetStateText(GameController::IsGameActive(), DataSlot() != nullptr, GameController::Instance() != nullptr, GameScreens::Get() != nullptr); })

}  // namespace Velmora
