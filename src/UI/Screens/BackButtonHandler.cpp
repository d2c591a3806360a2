#include "UI/Screens/BackButtonHandler.h"

#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Framework/LoadingScreen.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "UI/Screens/GiftCodePanel.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/PUUIPopups.h"
#include "UI/Screens/UIAddLivesPanel.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "UI/Screens/UISettings.h"
#include "UI/Services/Overlay/Overlay.h"

namespace Velmora {

using Brindle::UIController;

void BackButtonHandler::Update() {
  if (Kiln::Input::BackPressedThisFrame()) HandleBack();
}

bool BackButtonHandler::HandleBack() {
  // Nothing reacts while the loading screen covers the game.
  if (Brindle::LoadingScreen::IsShown()) return false;
  if (Sdk::GiftCodePanel* gift = Sdk::GiftCodePanel::Instance()) {
    // The panel lies over every page. As its close button: it stays while a claim waits for its answer.
    if (gift->closeButton) {
      gift->closeButton->Click();
    } else {
      gift->Close();
    }
    return true;
  }
  UIPause* pause = UIController::GetPage<UIPause>();
  if (pause != nullptr && pause->levelQuitPopUp && pause->levelQuitPopUp->IsOpened()) {
    // As its close button: the quit is cancelled.
    if (pause->levelQuitPopUp->bigCloseButton) pause->levelQuitPopUp->bigCloseButton->Click();
    return true;
  }
  if (UISettings* settings = UIController::GetPage<UISettings>(); UIController::IsDisplayed(settings)) {
    settings->Close(true);
    return true;
  }
  if (UIAddLivesPanel* lives = UIController::GetPage<UIAddLivesPanel>(); UIController::IsDisplayed(lives)) {
    lives->Close();
    return true;
  }
  if (Brindle::UIPage* store = UIMainMenu::FindStorePage(); UIController::IsDisplayed(store)) {
    UIController::HidePage(store);
    return true;
  }
  UIGame* game = UIController::GetPage<UIGame>();
  if (Brindle::PUUIController* bar = game != nullptr ? game->PowerUpsUIController() : nullptr) {
    // As their close buttons: the purchase is not made; the announcement moves to its next page.
    if (Brindle::PUUIPurchasePanel* purchase = bar->PowerUpPurchasePanel(); purchase != nullptr && purchase->IsOpened()) {
      purchase->ClosePurchasePUPanel();
      return true;
    }
    if (Brindle::PUUIUnlockPanel* unlock = bar->PowerUpUnlockPanel(); unlock != nullptr && unlock->IsOpened()) {
      unlock->ClosePanel();
      return true;
    }
  }
  if (game != nullptr && game->replayPopup && game->replayPopup->IsOpened()) {
    game->replayPopup->Hide();
    return true;
  }
  if (UIController::IsDisplayed(pause)) {
    pause->Continue();
    return true;
  }
  if (UIController::IsDisplayed(game) && GameController::IsGameActive() && !UIController::IsPopupOpened()) {
    game->ShowPausePopUp();
    return true;
  }
  return false;
}

}  // namespace Velmora
