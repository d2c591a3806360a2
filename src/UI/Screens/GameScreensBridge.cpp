#include "UI/Screens/GameScreensBridge.h"

#include "Framework/UI/UIController.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/UIComplete.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"

namespace Velmora {

using Brindle::UIController;

void GameScreensBridge::Awake() { GameScreens::Set(this); }

void GameScreensBridge::OnDestroy() {
  // Clears the registration only if it is still this one, so a bridge that has replaced it stays
  // installed.
  if (GameScreens::Get() == this) GameScreens::Set(nullptr);
}

void GameScreensBridge::ShowGamePage() {
  UIController::DisablePage<UIMainMenu>();
  UIController::ShowPage<UIGame>();
}

void GameScreensBridge::HideGamePage(std::function<void()> onHidden) {
  // The level may end under the pause page or the stage-restart popup (a plank still falling): they go with
  // the in-game page, so that quitting from them cannot spend the life of a completed level.
  if (UIPause* pause = UIController::GetPage<UIPause>()) {
    if (pause->levelQuitPopUp && pause->levelQuitPopUp->IsOpened()) pause->levelQuitPopUp->Hide();
    if (UIController::IsDisplayed(pause)) UIController::HidePage(pause);
  }
  UIGame* page = UIController::GetPage<UIGame>();
  if (page != nullptr && page->replayPopup && page->replayPopup->IsOpened()) page->replayPopup->Hide();
  if (page == nullptr || !UIController::IsDisplayed(page)) {
    if (onHidden) onHidden();
    return;
  }
  UIController::HidePage(page, std::move(onHidden));
}

void GameScreensBridge::LevelStarted(int levelNumber, int stageCount) {
  UIGame* page = UIController::GetPage<UIGame>();
  if (page == nullptr) return;
  page->UpdateLevelNumber(levelNumber);
  page->SpawnLevelStages(stageCount);
  // The stages must be spawned first; the first of them, index 0, is then marked active.
  page->SetActiveStage(0);
  if (Brindle::PUUIController* bar = page->PowerUpsUIController()) bar->OnLevelStarted(levelNumber);
}

void GameScreensBridge::SetActiveStage(int stageIndex) {
  if (UIGame* page = UIController::GetPage<UIGame>()) page->SetActiveStage(stageIndex);
}

void GameScreensBridge::ShowStageComplete(std::function<void()> onMaxFade) {
  if (UIGame* page = UIController::GetPage<UIGame>()) {
    page->ShowStageComplete(std::move(onMaxFade));
  } else if (onMaxFade) {
    // Without the page there is no fade to wait for, so the step due at full fade runs
    // immediately.
    onMaxFade();
  }
}

void GameScreensBridge::ShowNoMoreMovesIndicator() {
  if (UIGame* page = UIController::GetPage<UIGame>()) page->ShowNoMoreMovesIndicator();
}

void GameScreensBridge::HideNoMoreMovesIndicator(bool instantly) {
  if (UIGame* page = UIController::GetPage<UIGame>()) page->HideNoMoreMovesIndicator(instantly);
}

void GameScreensBridge::PowerUpsLevelFinished() {
  UIGame* page = UIController::GetPage<UIGame>();
  if (Brindle::PUUIController* bar = page != nullptr ? page->PowerUpsUIController() : nullptr) bar->OnLevelFinished();
}

void GameScreensBridge::ShowCompletePage() { UIController::ShowPage<UIComplete>(); }

void GameScreensBridge::ShowGameOverPage() { UIController::ShowPage<UIGameOver>(); }

void GameScreensBridge::OpenMainMenu() {
  UIController::DisablePage<UIGame>();
  UIController::ShowPage<UIMainMenu>();
}

}  // namespace Velmora
