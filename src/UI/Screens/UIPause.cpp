#include "UI/Screens/UIPause.h"

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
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
#include "Progression/LivesSystem.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"
#include "UI/Services/Overlay/Overlay.h"

namespace Velmora {

namespace {
void PlayButtonSound() { Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound); }
// Guards both the pause and the resume, so this page leaves the timer alone in a game that has it
// switched off.
bool TimerEnabled() { return GameController::Data().GameplayTimerEnabled(); }
}  // namespace

// ---- UILevelQuitPopUp -------------------------------------------------------------------------------------

void UILevelQuitPopUp::Init() {
  // UIPause::Init and Show both call this, and a second pass would add each listener twice.
  if (initialised) return;
  initialised = true;
  // One action serves both close buttons. Listeners get the event while the popup is still active;
  // the SetActive after it closes the popup even when nobody listens.
  auto cancel = [this] {
    PlayButtonSound();
    OnCancelExitEvent.Raise();
    GetGameObject().SetActive(false);
  };
  if (smallCloseButton) smallCloseButton->AddListener(cancel);
  if (bigCloseButton) bigCloseButton->AddListener(cancel);
  if (confirmButton) confirmButton->AddListener([this] {
    PlayButtonSound();
    OnConfirmExitEvent.Raise();
    GetGameObject().SetActive(false);
  });
}

void UILevelQuitPopUp::Show() {
  Init();
  GetGameObject().SetActive(true);
  Brindle::UIController::OnPopupWindowOpened(this);
}

void UILevelQuitPopUp::Hide() {
  GetGameObject().SetActive(false);
  Brindle::UIController::OnPopupWindowClosed(this);
}

bool UILevelQuitPopUp::IsOpened() const { return GetGameObject().ActiveSelf(); }

// ---- UIPause ----------------------------------------------------------------------------------------------

bool UIPause::IsOpened() { return Brindle::UIController::IsDisplayed<UIPause>(); }

void UIPause::Init() {
  if (initialised) return;
  initialised = true;
  // The built position is the target of the slide, so it is read before an animation has moved the
  // panel.
  if (panel) shownPosition = panel->AnchoredPosition();
  if (continueButton) continueButton->AddListener([this] {
    PlayButtonSound();
    Continue();
  });
  if (closeButton) closeButton->AddListener([this] {
    PlayButtonSound();
    Continue();
  });
  if (quitButton) quitButton->AddListener([this] {
    PlayButtonSound();
    Quit();
  });
  if (levelQuitPopUp) {
    levelQuitPopUp->Init();
    // Build leaves the popup active, so it is switched off here and appears only when Quit shows
    // it.
    levelQuitPopUp->GetGameObject().SetActive(false);
  }
}

void UIPause::OnEnable() { Listen(); }

void UIPause::OnDisable() { StopListening(); }

void UIPause::Listen() {
  // The id doubles as the subscribed flag, so OnEnable and PlayShowAnimation can both call this
  // and get a single subscription. Without a popup nothing is added and the ids stay 0.
  if (!levelQuitPopUp || confirmListener != 0) return;
  confirmListener = levelQuitPopUp->OnConfirmExitEvent.Add([this] { ConfirmedExit(); });
  // A cancel closes just the popup; the pause page stays open and the timer stays stopped.
  cancelListener = levelQuitPopUp->OnCancelExitEvent.Add([this] {
    ++cancelCount;
    if (levelQuitPopUp) levelQuitPopUp->Hide();
  });
}

// The callbacks hold a bare this, so they are taken out of the lists while the page is disabled.
// The ids go back to 0 so that the next Listen subscribes again.
void UIPause::StopListening() {
  if (levelQuitPopUp) {
    levelQuitPopUp->OnConfirmExitEvent.Remove(confirmListener);
    levelQuitPopUp->OnCancelExitEvent.Remove(cancelListener);
  }
  confirmListener = 0;
  cancelListener = 0;
}

void UIPause::PlayShowAnimation() {
  // Repeats the call from OnEnable because Build adds this component before it sets
  // levelQuitPopUp, and an enable that early would subscribe nothing.
  Listen();
  // A hide still in progress would go on moving the same panel and backdrop against the new
  // tweens.
  fadeCase.Kill();
  slideCase.Kill();
  if (panel) {
    // Starts 2000 units below the resting place: a panel that rests at y = 0 begins at y = -2000
    // and rises in 0.3 seconds.
    panel->SetAnchoredPosition({shownPosition.x, shownPosition.y - HiddenOffset});
    slideCase = Brindle::Tween::DoAnchoredPosition(*panel, shownPosition, AnimationSeconds).SetEasing(Brindle::Ease::Type::SineOut);
  }
  if (backgroundImage) {
    // Only the alpha runs, from 0 to 0.3; the backdrop keeps its own colour.
    const Kiln::Color c = backgroundImage->GetColor();
    backgroundImage->SetColor(c.WithAlpha(0.0f));
    fadeCase = Brindle::Tween::DoColor(*backgroundImage, c.WithAlpha(BackdropAlpha), AnimationSeconds);
  }
  if (TimerEnabled()) LevelController::Timer().Pause();
  Brindle::UIController::OnPageOpened(this);
  Brindle::UIController::OnPopupWindowOpened(this);
}

void UIPause::PlayHideAnimation() {
  fadeCase.Kill();
  slideCase.Kill();
  // The slide starts from wherever the panel is, so a hide in the middle of the entrance turns
  // back without a jump.
  if (panel) {
    slideCase = Brindle::Tween::DoAnchoredPosition(*panel, {shownPosition.x, shownPosition.y - HiddenOffset}, AnimationSeconds)
                    .SetEasing(Brindle::Ease::Type::SineIn);
  }
  if (backgroundImage) fadeCase = Brindle::Tween::DoColor(*backgroundImage, backgroundImage->GetColor().WithAlpha(0.0f), AnimationSeconds);
  Brindle::UIController::OnPageClosed(this);
  Brindle::UIController::OnPopupWindowClosed(this);
}

void UIPause::Continue() {
  // This is the one place on the page that resumes the timer, so a page taken down another way
  // leaves it paused.
  Brindle::UIController::HidePage(this, [] {
    if (TimerEnabled()) LevelController::Timer().Resume();
  });
}

void UIPause::Quit() {
  // With infinite lives there is no life to lose, so the question is skipped. Otherwise the popup
  // asks, and its confirm event leads to the same ConfirmedExit.
  if (LivesSystem::InfiniteMode()) {
    ConfirmedExit();
    return;
  }
  if (levelQuitPopUp) levelQuitPopUp->Show();
}

void UIPause::ConfirmedExit() {
  LivesSystem::UnlockLife(true);
  Kiln::ObjectPtr<UIPause> self = this;
  Overlay::Show(
      OverlaySeconds,
      [self] {
        if (UIPause* page = self.Get()) {
          // Its confirm button has already switched it off, so it is hidden without asking whether it is
          // open: that is what reports it closed, else the next level would count a pop-up still open and
          // ignore the board and the back action.
          if (page->levelQuitPopUp) page->levelQuitPopUp->Hide();
          Brindle::UIController::DisablePage(page);
          Brindle::UIController::OnPopupWindowClosed(page);
        }
        Brindle::UIController::DisablePage<UIGame>();
        GameController::ReturnToMenu();
        Overlay::Hide(OverlaySeconds, nullptr);
      },
      false);
}

UIPause* UIPause::Build(Kiln::Transform& root) {
  Brindle::RectTransform* pageRect = UIKit::MakeStretched(root, "UIPause");
  Kiln::GameObject& pageObject = pageRect->GetGameObject();
  auto* canvas = pageObject.AddComponent<Brindle::Canvas>();
  canvas->overrideSorting = true;
  // With the default values the pause page (50) sorts above the main menu (20) and below the
  // settings page (55).
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.pause", 50));
  auto* page = pageObject.AddComponent<UIPause>();
  page->backgroundImage = UIKit::MakeBackdrop(pageObject.GetTransform(), "Background", {0, 0, 0, BackdropAlpha});
  Brindle::Image* box = UIKit::MakePanel(pageObject.GetTransform(), "Panel", "pause.panel", UILayout::Color("panel"), true);
  box->raycastTarget = true;
  page->panel = &box->Rect();
  Kiln::Transform& t = box->GetTransform();
  UIKit::MakeLabel(t, "Title", "pause.title", "PAUSED", 84.0f, UILayout::Color("title"));
  page->continueButton = UIKit::MakeButton(t, "Continue Button", "pause.continue", UIKit::Icon("play") + " CONTINUE", "green");
  page->quitButton = UIKit::MakeButton(t, "Quit Button", "pause.quit", UIKit::Icon("home") + " QUIT LEVEL", "red");
  page->closeButton = UIKit::MakeIconButton(t, "Close Button", "popup.close", "close", "red");

  // The popup is a child of the page and not of the panel, so it does not move with the panel's
  // slide.
  Brindle::RectTransform* quitRect = UIKit::MakeStretched(pageObject.GetTransform(), "Level Quit Popup");
  auto* quit = quitRect->GetGameObject().AddComponent<UILevelQuitPopUp>();
  UIKit::MakeBackdrop(quitRect->GetTransform(), "Dim", UILayout::Color("dim"));
  Brindle::Image* quitBox = UIKit::MakePanel(quitRect->GetTransform(), "Panel", "quit.panel", UILayout::Color("panel"), true);
  quitBox->raycastTarget = true;
  Kiln::Transform& q = quitBox->GetTransform();
  UIKit::MakeLabel(q, "Title", "quit.title", "QUIT LEVEL?", 76.0f, UILayout::Color("title"));
  Brindle::Text* heart = UIKit::MakeLabel(q, "Heart", "quit.heart", UIKit::Icon("heart"), 200.0f, {1, 1, 1, 1});
  UIKit::MakeLabel(heart->GetTransform(), "Minus", "quit.minus", "-1", 64.0f, UILayout::Color("buttonText"));
  Brindle::Text* text = UIKit::MakeLabel(q, "Text", "quit.text", "You will lose a life!", 46.0f, UILayout::Color("text"));
  text->wordWrap = true;
  quit->confirmButton = UIKit::MakeButton(q, "Confirm Button", "quit.confirm", "QUIT", "red");
  quit->bigCloseButton = UIKit::MakeButton(q, "Keep Playing Button", "quit.keep", "KEEP PLAYING", "green");
  quit->smallCloseButton = UIKit::MakeIconButton(q, "Close Button", "popup.close", "close", "red");
  page->levelQuitPopUp = quit;
  return page;
}

}  // namespace Velmora
