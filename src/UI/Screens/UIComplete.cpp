#include "UI/Screens/UIComplete.h"

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/ProgressCheckpoint.h"
#include "Progression/Currency.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUPrice.h"
#include "Progression/PUType.h"
#include "Save/SaveController.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/LivesIndicator.h"
#include "UI/Screens/PURewardPanel.h"
#include "UI/Screens/SafeAreaRect.h"
#include "UI/Screens/ScreenWidgets.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIAddLivesPanel.h"
#include "UI/Services/Overlay/Overlay.h"

namespace Velmora {

namespace {

void PlayButtonSound() { Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound); }

void SetButtonReady(Brindle::Button* button, bool ready) {
  if (button != nullptr) button->SetInteractable(ready);
}

// Passes the backdrop's opacity back through alpha, because the show animation starts from zero
// and needs to know where to end.
Brindle::Image* MakeFade(Kiln::Transform& parent, float& alpha) {
  Brindle::Image* fade = UIKit::MakeBackdrop(parent, "Background Fade", UILayout::Color("pageDim"));
  alpha = fade->GetColor().a;
  return fade;
}

// The wallet's coins entry as the controller holds it now (none once the wallet was unloaded).
std::shared_ptr<Currency> LiveCoins() {
  if (!CurrencyController::IsInitialized()) return nullptr;
  for (const auto& currency : CurrencyController::Currencies()) {
    if (currency->currencyType == CurrencyType::Coins) return currency;
  }
  return nullptr;
}

Brindle::Canvas* MakePageCanvas(Kiln::GameObject& object, const char* orderKey, float fallback) {
  auto* canvas = object.AddComponent<Brindle::Canvas>();
  // Without the override, the page's own sorting order would not apply under a parent canvas.
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value(orderKey, fallback));
  return canvas;
}

}  // namespace

// ---- UIComplete -------------------------------------------------------------------------------------------

void UIComplete::Init() {
  if (homeButton) homeButton->AddListener([this] {
    PlayButtonSound();
    Home();
  });
  if (nextLevelButton) nextLevelButton->AddListener([this] {
    PlayButtonSound();
    NextLevel();
  });
  if (coinsPanel) coinsPanel->Init();
  // Must be read before the first show, which sets the alpha to 0; read later, the fade could end
  // on a transparent background.
  if (backgroundFade) backgroundAlpha = backgroundFade->GetColor().a;
  labelAnimation.SetTarget(levelCompleteLabel.Get());
  coinsAnimation.SetTarget(coinsPanel ? &coinsPanel->GetGameObject() : nullptr);
  rewardAnimation.SetTarget(rewardLabel.Get());
  homeAnimation.SetTarget(homeButton ? &homeButton->GetGameObject() : nullptr);
  nextAnimation.SetTarget(nextLevelButton ? &nextLevelButton->GetGameObject() : nullptr);
  if (powerUpRewardPanel) powerUpRewardPanel->Init();
}

// False from the start of a show until ShowButtons, so true means the reward has been paid or
// there was none.
bool UIComplete::ButtonsReady() const { return buttonsReady; }

void UIComplete::PlayShowAnimation() {
  buttonsReady = false;
  if (rewardLabel) rewardLabel->SetActive(false);
  homeAnimation.HideImmediately();
  nextAnimation.HideImmediately();
  SetButtonReady(homeButton.Get(), false);
  SetButtonReady(nextLevelButton.Get(), false);
  coinsAnimation.HideImmediately();
  labelAnimation.HideImmediately();
  if (coinsPanel) coinsPanel->Activate();

  currentReward = LevelController::GetCurrentLevelReward();

  fadeCase.Kill();
  if (backgroundFade) {
    backgroundFade->SetColor(backgroundFade->GetColor().WithAlpha(0.0f));
    fadeCase = Brindle::Tween::DoColor(*backgroundFade, backgroundFade->GetColor().WithAlpha(backgroundAlpha), 0.3f);
  }
  labelAnimation.Show(1.1f, 0.5f);
  coinsAnimation.Show(1.1f, 0.5f);
  if (powerUpRewardPanel) powerUpRewardPanel->Show(LevelController::GetPUReward(), PowerUpRewardDelaySeconds);

  if (currentReward > 0) {
    // The wallet takes the reward as the page starts showing it (stamped and marked for the next save), so a
    // process stopped or sent to the background while the coins fly keeps it; the coins' landing raises the
    // change event, the coin toast and the checkpoint.
    rewardGrew = CurrencyController::AddWithoutNotify(CurrencyType::Coins, currentReward);
    if (rewardLabel) rewardLabel->SetActive(true);
    if (rewardAmountText) rewardAmountText->text = "+0";
    Kiln::ObjectPtr<UIComplete> self = this;
    const int reward = currentReward;
    rewardAnimation.Show(1.1f, 0.5f, 0.0f, [self, reward] {
      UIComplete* page = self.Get();
      if (page == nullptr) return;
      page->countCase = Brindle::Tween::DoFloat(0.0f, static_cast<float>(reward), 0.3f, [self](float value) {
                          if (UIComplete* p = self.Get(); p != nullptr && p->rewardAmountText) {
                            p->rewardAmountText->text = "+" + std::to_string(static_cast<int>(value));
                          }
                        }).OnComplete([self] {
        UIComplete* p = self.Get();
        if (p == nullptr || !p->rewardLabel) return;
        Kiln::Transform& t = p->rewardLabel->GetTransform();
        p->pulseCase = Brindle::Tween::DoScale(t, 1.1f, 0.2f).OnComplete([self] {
          UIComplete* q = self.Get();
          if (q == nullptr || !q->rewardLabel) return;
          q->pulseCase = Brindle::Tween::DoScale(q->rewardLabel->GetTransform(), 1.0f, 0.2f).OnComplete([self] {
            if (UIComplete* r = self.Get()) r->PayReward();
          });
        });
      });
    });
  } else {
    if (rewardLabel) rewardLabel->SetActive(false);
    ShowButtons();
    ProgressCheckpoint::CommitCheckpoint(CheckpointReason::LevelCompleteNoReward);
  }
  Brindle::UIController::OnPageOpened(this);
}

void UIComplete::PayReward() {
  Kiln::ObjectPtr<UIComplete> self = this;
  const int reward = currentReward;
  const bool grew = rewardGrew;
  std::weak_ptr<Currency> wallet = LiveCoins();
  auto paid = [self, reward, grew, wallet] {
    // After an in-process restart the wallet is another one: nothing is left to tell.
    if (std::shared_ptr<Currency> coins = wallet.lock(); coins != nullptr && LiveCoins() == coins) {
      CurrencyController::NotifyIncrease(*coins, reward, grew);
    }
    if (UIComplete* page = self.Get()) page->ShowButtons();
    ProgressCheckpoint::CommitCheckpoint(CheckpointReason::LevelReward);
  };
  Brindle::RectTransform* from = rewardLabel ? rewardLabel->GetComponent<Brindle::RectTransform>() : nullptr;
  Brindle::RectTransform* to = coinsPanel ? coinsPanel->GetComponent<Brindle::RectTransform>() : nullptr;
  if (from == nullptr || to == nullptr) {
    paid();
    return;
  }
  Brindle::CurrencyCloud::SpawnCurrency(CoinsCloudKey, *from, *to, FlyingCoins, paid);
}

void UIComplete::ShowButtons() {
  Kiln::ObjectPtr<Brindle::Button> home = homeButton;
  Kiln::ObjectPtr<Brindle::Button> next = nextLevelButton;
  homeAnimation.Show(1.05f, 0.25f, 1.0f);
  nextAnimation.Show(1.05f, 0.25f, 1.0f);
  // The buttons accept taps from this call on, without waiting for their entrance animations to
  // finish.
  SetButtonReady(home.Get(), true);
  SetButtonReady(next.Get(), true);
  buttonsReady = true;
}

// There is no closing animation, so the page reports itself closed straight away.
void UIComplete::PlayHideAnimation() { Brindle::UIController::OnPageClosed(this); }

void UIComplete::NextLevel() {
  const GameData& data = GameController::Data();
  const LevelDatabase* levels = LevelController::Database();
  const int count = levels != nullptr ? levels->AmountOfLevels() : 0;
  // With 10 levels the indices run from 0 to 9: a reached index of 9 goes on to the next level,
  // while 10 goes home. A missing database counts as 0 levels and so also leads home, unless
  // infinite levels are on, which skips the test.
  if (!data.infiniteLevels && LevelController::MaxReachedLevelIndex() >= count) {
    // Past the last authored level with no endless play: back to the menu.
    LevelController::ClampMaxReachedLevel();
    Home();
    return;
  }
  Kiln::ObjectPtr<UIComplete> self = this;
  // The callback's order matters: progress is saved first, then the page is taken down, the level
  // is loaded, and the overlay is lifted last. If the page is already gone, the load still goes
  // ahead.
  Overlay::Show(
      OverlaySeconds,
      [self] {
        SaveController::Save(true, false);
        if (UIComplete* page = self.Get()) Brindle::UIController::DisablePage(page);
        GameController::LoadNextLevel(nullptr);
        Overlay::Hide(OverlaySeconds, nullptr);
      },
      false);
}

void UIComplete::Home() {
  // Done before the overlay starts, so the save inside the callback comes after the change to the
  // life.
  LivesSystem::UnlockLife(false);
  Kiln::ObjectPtr<UIComplete> self = this;
  Overlay::Show(
      OverlaySeconds,
      [self] {
        SaveController::Save(true, false);
        if (UIComplete* page = self.Get()) Brindle::UIController::DisablePage(page);
        GameController::ReturnToMenu();
        Overlay::Hide(OverlaySeconds, nullptr);
      },
      false);
}

UIComplete* UIComplete::Build(Kiln::Transform& root) {
  Brindle::RectTransform* pageRect = UIKit::MakeStretched(root, "UIComplete");
  Kiln::GameObject& pageObject = pageRect->GetGameObject();
  MakePageCanvas(pageObject, "order.complete", 30);
  auto* page = pageObject.AddComponent<UIComplete>();
  // The backdrop hangs on the page itself and not on the safe area, so the dimming reaches the
  // screen's edges while the content stays clear of them.
  page->backgroundFade = MakeFade(pageObject.GetTransform(), page->backgroundAlpha);
  Brindle::RectTransform* safe = UIKit::MakeStretched(pageObject.GetTransform(), "Safe Area");
  safe->GetGameObject().AddComponent<SafeAreaRect>();
  Kiln::Transform& t = safe->GetTransform();
  page->coinsPanel = ScreenWidgets::BuildCoinsPanel(t, "complete.coins", false);
  Brindle::Text* title = UIKit::MakeLabel(t, "Level Complete Label", "complete.title", "LEVEL\nCOMPLETE!", 120.0f,
                                          UILayout::Color("gold"));
  title->lineSpacing = -10.0f;
  page->levelCompleteLabel = &title->GetGameObject();
  // Coin and amount are children of the ribbon, so hiding or pulsing the ribbon carries them
  // along.
  Brindle::Image* ribbon = UIKit::MakePanel(t, "Reward Label", "complete.reward", UILayout::Color("pill"), true);
  page->rewardLabel = &ribbon->GetGameObject();
  UIKit::MakeLabel(ribbon->GetTransform(), "Coin", "complete.rewardCoin", UIKit::Icon("coin"), 110.0f, {1, 1, 1, 1});
  page->rewardAmountText = UIKit::MakeLabel(ribbon->GetTransform(), "Amount", "complete.rewardText", "+0", 96.0f,
                                            UILayout::Color("gold"));
  page->powerUpRewardPanel = Brindle::PURewardPanel::Build(t, "complete.powerUps");
  page->homeButton = UIKit::MakeIconButton(t, "Home Button", "complete.home", "home", "blue");
  page->nextLevelButton = UIKit::MakeButton(t, "Next Level Button", "complete.next", "NEXT " + UIKit::Icon("play"), "green");
  return page;
}

// ---- UIGameOver -------------------------------------------------------------------------------------------

void UIGameOver::Init() {
  if (menuButton) menuButton->AddListener([this] {
    PlayButtonSound();
    Menu();
  });
  if (replayButton) replayButton->AddListener([this] {
    PlayButtonSound();
    Replay();
  });
  // Taken while the backdrop still has its built opacity; the show and hide animations change it
  // later.
  if (backgroundFade) backgroundAlpha = backgroundFade->GetColor().a;
  labelAnimation.SetTarget(levelFailedLabel.Get());
  menuAnimation.SetTarget(menuButton ? &menuButton->GetGameObject() : nullptr);
  replayAnimation.SetTarget(replayButton ? &replayButton->GetGameObject() : nullptr);
}

void UIGameOver::PlayShowAnimation() {
  labelAnimation.HideImmediately();
  menuAnimation.HideImmediately();
  replayAnimation.HideImmediately();
  fadeCase.Kill();
  // Show and hide share entranceCase. Killing it here stops a close report still pending from a
  // hide, which would otherwise arrive after the page has been shown again.
  entranceCase.Kill();
  if (backgroundFade) {
    backgroundFade->SetColor(backgroundFade->GetColor().WithAlpha(0.0f));
    fadeCase = Brindle::Tween::DoColor(*backgroundFade, backgroundFade->GetColor().WithAlpha(backgroundAlpha), FadeSeconds);
  }
  if (livesWidget) {
    livesWidget->SetActive(true);
    // The lives pill appears at once, ahead of the delayed label and buttons.
    if (auto* indicator = livesWidget->GetComponent<LivesIndicator>()) indicator->Show();
  }
  Kiln::ObjectPtr<UIGameOver> self = this;
  // Unlike the level-complete page, this one reports itself opened after the entrance delay,
  // together with the start of its animations.
  entranceCase = Brindle::Tween::DelayedCall(EntranceDelaySeconds, [self] {
    UIGameOver* page = self.Get();
    if (page == nullptr) return;
    page->labelAnimation.Show(1.1f, 0.5f);
    page->menuAnimation.Show(1.05f, 0.5f, 0.75f);
    page->replayAnimation.Show(1.05f, 0.5f, 0.75f);
    Brindle::UIController::OnPageOpened(page);
  });
}

void UIGameOver::PlayHideAnimation() {
  fadeCase.Kill();
  entranceCase.Kill();
  if (backgroundFade) fadeCase = Brindle::Tween::DoColor(*backgroundFade, backgroundFade->GetColor().WithAlpha(0.0f), FadeSeconds);
  if (livesWidget) {
    if (auto* indicator = livesWidget->GetComponent<LivesIndicator>()) indicator->Hide();
  }
  Kiln::ObjectPtr<UIGameOver> self = this;
  // The delay equals the fade's length, so the page reports itself closed as the background
  // becomes clear. It goes through even when there is no background to fade.
  entranceCase = Brindle::Tween::DelayedCall(FadeSeconds, [self] {
    if (UIGameOver* page = self.Get()) Brindle::UIController::OnPageClosed(page);
  });
}

void UIGameOver::Replay() {
  // With 0 lives and no infinite mode the page stays open and the add-lives popup is shown, so the
  // player can buy a life and press retry again.
  if (LivesSystem::Lives() > 0 || LivesSystem::InfiniteMode()) {
    LivesSystem::UnlockLife(true);
    Brindle::UIController::HidePage(this);
    GameController::ReplayLevel();
  } else {
    UIAddLivesPanel::Show();
  }
  // Runs on either path, after the replay has been started or the popup requested.
  SaveController::Save(false, false);
}

void UIGameOver::Menu() {
  // The return to the menu is handed to HidePage as its callback. It captures nothing, so it does
  // not depend on this page still existing.
  Brindle::UIController::HidePage(this, [] { GameController::ReturnToMenu(); });
}

UIGameOver* UIGameOver::Build(Kiln::Transform& root) {
  Brindle::RectTransform* pageRect = UIKit::MakeStretched(root, "UIGameOver");
  Kiln::GameObject& pageObject = pageRect->GetGameObject();
  MakePageCanvas(pageObject, "order.gameOver", 30);
  auto* page = pageObject.AddComponent<UIGameOver>();
  page->backgroundFade = MakeFade(pageObject.GetTransform(), page->backgroundAlpha);
  Brindle::RectTransform* safe = UIKit::MakeStretched(pageObject.GetTransform(), "Safe Area");
  safe->GetGameObject().AddComponent<SafeAreaRect>();
  Kiln::Transform& t = safe->GetTransform();
  Brindle::Text* title = UIKit::MakeLabel(t, "Level Failed Label", "gameOver.title", "LEVEL\nFAILED", 120.0f,
                                          UILayout::Color("red"));
  title->lineSpacing = -10.0f;
  // The reason is a child of the title, so the title's entrance animation brings it in too.
  UIKit::MakeLabel(title->GetTransform(), "Reason", "gameOver.reason", UIKit::Icon("clock") + " Out of time!", 56.0f,
                   UILayout::Color("text"));
  page->levelFailedLabel = &title->GetGameObject();
  LivesIndicator* lives = ScreenWidgets::BuildLivesIndicator(t, "gameOver.lives", false);
  // The page keeps the pill's object, not the indicator; show and hide look the component up from
  // it.
  page->livesWidget = &lives->GetGameObject();
  page->menuButton = UIKit::MakeIconButton(t, "Menu Button", "gameOver.menu", "home", "blue");
  page->replayButton = UIKit::MakeButton(t, "Replay Button", "gameOver.replay", UIKit::Icon("restart") + " RETRY", "green");
  return page;
}

}  // namespace Velmora
