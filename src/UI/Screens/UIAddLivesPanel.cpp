/*
 * Runs the popup from opening to purchase. Init records the resting colour and position that the
 * show animation returns to, and attaches the button listeners. While the page is enabled, a
 * status listener passes lives changes to Draw, which sets the texts and chooses what is visible.
 * BuyLife does not redraw anything itself, so the new count reaches the screen through that
 * listener.
 */
#include "UI/Screens/UIAddLivesPanel.h"

#include "Engine/GameObject.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesStatus.h"
#include "Progression/LivesSystem.h"
#include "UI/Services/Toast/Toast.h"

namespace Velmora {

void UIAddLivesPanel::Show() {
  if (auto* page = Brindle::UIController::GetPage<UIAddLivesPanel>()) Brindle::UIController::ShowPage(page);
}

bool UIAddLivesPanel::Exists() { return Brindle::UIController::GetPage<UIAddLivesPanel>() != nullptr; }

bool UIAddLivesPanel::IsOpened() { return Brindle::UIController::IsDisplayed<UIAddLivesPanel>(); }

void UIAddLivesPanel::Init() {
  // A second run would attach the listeners again, making one tap buy twice, and could record a
  // position in mid-slide as the resting one.
  if (initialised) return;
  initialised = true;
  if (backgroundImage) backColor = backgroundImage->GetColor();
  if (panel) showPos = panel->AnchoredPosition();
  if (lifePriceText) lifePriceText->text = std::to_string(LifePrice);
  if (buyLifeButton) buyLifeButton->AddListener([this] { BuyLife(); });
  if (closeButton) closeButton->AddListener([this] { Close(); });
  if (LivesSystem::Status()) Draw(*LivesSystem::Status());
}

void UIAddLivesPanel::OnEnable() {
  // An id of 0 means not subscribed, so a repeated enable adds no second listener. The callback
  // holds a plain this, which is why OnDisable must remove it.
  if (statusListener == 0) statusListener = LivesSystem::AddStatusChanged([this](LivesStatus& status) { Draw(status); });
}

void UIAddLivesPanel::OnDisable() {
  LivesSystem::RemoveStatusChanged(statusListener);
  statusListener = 0;
}

void UIAddLivesPanel::PlayShowAnimation() {
  if (buyLifeButton) buyLifeButton->SetInteractable(true);
  // Status changes that came while the page was disabled were not heard, so the current status is
  // drawn before the page slides in.
  if (LivesSystem::Status()) Draw(*LivesSystem::Status());
  // Tweens left from an interrupted hide would pull the colour and position against the new ones.
  fadeCase.Kill();
  slideCase.Kill();
  if (backgroundImage) {
    backgroundImage->SetColor({backColor.r, backColor.g, backColor.b, 0.0f});
    fadeCase = Brindle::Tween::DoColor(*backgroundImage, backColor, AnimationSeconds);
  }
  if (panel) {
    panel->SetAnchoredPosition(hidePos);
    slideCase = Brindle::Tween::DoAnchoredPosition(*panel, showPos, AnimationSeconds).SetEasing(Brindle::Ease::Type::SineOut);
  }
  Brindle::UIController::OnPageOpened(this);
  Brindle::UIController::OnPopupWindowOpened(this);
}

void UIAddLivesPanel::PlayHideAnimation() {
  // Blocks purchases while the panel slides out; BuyLife checks this flag and the next show sets
  // it back.
  if (buyLifeButton) buyLifeButton->SetInteractable(false);
  fadeCase.Kill();
  slideCase.Kill();
  if (backgroundImage) {
    fadeCase = Brindle::Tween::DoColor(*backgroundImage, {backColor.r, backColor.g, backColor.b, 0.0f}, AnimationSeconds);
  }
  // The page counts as closed when the slide ends, or at once if there is no panel to slide, so
  // the close is reported either way.
  auto closed = [this] {
    Brindle::UIController::OnPageClosed(this);
    Brindle::UIController::OnPopupWindowClosed(this);
  };
  if (panel) {
    slideCase = Brindle::Tween::DoAnchoredPosition(*panel, hidePos, AnimationSeconds)
                    .SetEasing(Brindle::Ease::Type::SineIn)
                    .OnComplete(closed);
  } else {
    closed();
  }
}

// With a maximum of 5, a count of 4 allows a purchase and 5 does not; infinite mode refuses at any
// count.
bool UIAddLivesPanel::CanBuy(const LivesStatus& status) {
  return !status.InfiniteMode() && status.LivesCount() < LivesSystem::MaxLivesCount();
}

void UIAddLivesPanel::Draw(const LivesStatus& status) {
  if (livesAmountText) livesAmountText->text = std::to_string(status.LivesCount());
  if (buyLifeButton) buyLifeButton->GetGameObject().SetActive(CanBuy(status));
  bool timer = status.NewLifeTimerEnabled();
  if (timerGroup) timerGroup->SetActive(timer);
  // The "full" text is the exact opposite of the timer, so one of the two groups is visible at a
  // time.
  if (fullGroup) fullGroup->SetActive(!timer);
  if (timer && timeText) timeText->text = LivesSystem::GetFormatedTime(status.NewLifeTime());
}

void UIAddLivesPanel::BuyLife() {
  const auto& status = LivesSystem::Status();
  // Checked again at the tap, because the status may have changed since the button was drawn and
  // this method is public.
  if (!IsPageDisplayed() || !status || !CanBuy(*status)) return;
  if (buyLifeButton && !buyLifeButton->Interactable()) return;
  Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound);
  // The balance is tested before anything is taken, so a failed purchase changes neither coins nor
  // lives.
  if (CurrencyController::HasAmount(CurrencyType::Coins, LifePrice)) {
    CurrencyController::Substract(CurrencyType::Coins, LifePrice);
    LivesSystem::AddLife(1, false);
  } else {
    Brindle::Toast::Show("Not enough coins");
  }
}

void UIAddLivesPanel::Close() { Brindle::UIController::HidePage(this); }

}  // namespace Velmora
