#include "UI/Screens/UIMainMenu.h"

#include "UI/Screens/GiftCodePanel.h"

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/LevelMap.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "Sdk/Host/HostProjection.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/LivesIndicator.h"
#include "UI/Screens/SafeAreaRect.h"
#include "UI/Screens/ScreenWidgets.h"
#include "UI/Screens/UIAddLivesPanel.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UISettings.h"
#include "UI/Services/Overlay/Overlay.h"

namespace Velmora {

namespace {
void PlayButtonSound() { Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound); }
}  // namespace

// ---- UIMainMenuButton -------------------------------------------------------------------------------------

void UIMainMenuButton::Init(float offscreenOffset) {
  if (!rect) return;
  // Reads the resting x from the rect itself, so the button has to stand at its on-screen place
  // here; called while it is hidden, this would save the hidden x as the resting one. With an
  // offset of 300, a button at x = -90 hides at x = 210.
  savedRectPosX = rect->AnchoredPosition().x;
  rectXPosBehindOfTheScreen = savedRectPosX + offscreenOffset;
}

float UIMainMenuButton::X() const { return rect ? rect->AnchoredPosition().x : 0.0f; }

// Jumps to the start x before the slide begins, so a slide covers the same path wherever the
// button was. The caller gives only x; y is read now and used for both ends.
void UIMainMenuButton::MoveTo(float from, float to, Brindle::Ease::Type curve) {
  Brindle::RectTransform* r = rect.Get();
  if (r == nullptr) return;
  const float y = r->AnchoredPosition().y;
  r->SetAnchoredPosition({from, y});
  motion = Brindle::Tween::DoAnchoredPosition(*r, {to, y}, showHideDuration).SetEasing(curve);
}

// A call during a slide is dropped, not queued: the button goes on to the end it was heading for.
// A caller that must win kills motion first, as PlayShowAnimation does.
void UIMainMenuButton::Show(bool immediately) {
  if (IsMoving() || !rect) return;
  if (immediately) {
    rect->SetAnchoredPosition({savedRectPosX, rect->AnchoredPosition().y});
    return;
  }
  MoveTo(rectXPosBehindOfTheScreen, savedRectPosX, showStoreButtonsCurve);
}

// Has the same early return as Show, so even an immediate hide is ignored while motion is active.
void UIMainMenuButton::Hide(bool immediately) {
  if (IsMoving() || !rect) return;
  if (immediately) {
    rect->SetAnchoredPosition({rectXPosBehindOfTheScreen, rect->AnchoredPosition().y});
    return;
  }
  MoveTo(savedRectPosX, rectXPosBehindOfTheScreen, hideStoreButtonsCurve);
}

// ---- UIMainMenu -------------------------------------------------------------------------------------------

void UIMainMenu::Init() {
  coinsAnimation.SetTarget(coinsPanel ? &coinsPanel->GetGameObject() : nullptr);
  livesAnimation.SetTarget(livesIndicator.Get());
  if (coinsPanel) coinsPanel->Init();
  storeButton.Init(STORE_RIGHT_OFFSET_X);
  giftButton.Init(STORE_RIGHT_OFFSET_X);
  if (storeButton.button) storeButton.button->AddListener([this] { OnStoreButton(); });
  if (giftButton.button) giftButton.button->AddListener([this] { OnGiftButton(); });
  if (coinsPanel && coinsPanel->addButton) coinsPanel->addButton->AddListener([this] { OnAddCoinsButton(); });
  if (playButton) playButton->AddListener([this] { OnPlayButton(); });
  // A cloud snapshot applied while the menu exists redraws its coins and the level it offers.
  Kiln::ObjectPtr<UIMainMenu> self = this;
  currencyPanelRefresh = Sdk::HostProjection::AddCurrencyPanelRefresh([self] {
    if (UIMainMenu* page = self.Get()) {
      page->RefreshCurrencyPanels();
      page->RefreshReachedLevel();
    }
  });
}

void UIMainMenu::OnDestroy() {
  Sdk::HostProjection::RemoveCurrencyPanelRefresh(currencyPanelRefresh);
  UIPage::OnDestroy();
}

void UIMainMenu::PlayShowAnimation() {
  sideButtonsCall.Kill();
  closeCall.Kill();
  storeButton.motion.Kill();
  giftButton.motion.Kill();
  storeButton.Hide(true);
  giftButton.Hide(true);
  StartTapToPlay(false);
  coinsAnimation.Show(1.1f, 0.5f);
  livesAnimation.Show(1.1f, 0.5f);
  if (coinsPanel) coinsPanel->Activate();
  if (levelNumberText) levelNumberText->GetGameObject().SetActive(true);
  if (playButtonText) playButtonText->text = PlayCaption();
  Kiln::ObjectPtr<UIMainMenu> self = this;
  sideButtonsCall = Brindle::Tween::DelayedCall(SideButtonsDelaySeconds, [self] {
    if (UIMainMenu* page = self.Get()) {
      page->storeButton.Show(false);
      page->giftButton.Show(false);
    }
  });
  if (levelMap && levelTapListener == 0) {
    levelTapListener = levelMap->OnLevelClicked.Add([self](int index) {
      if (UIMainMenu* page = self.Get()) page->OnLevelTapped(index);
    });
  }
  Brindle::UIController::OnPageOpened(this);
}

void UIMainMenu::PlayHideAnimation() {
  sideButtonsCall.Kill();
  // Ends the pulse before the shrink takes over the same scale. The shrink goes into pulseCase
  // too, so a following StartTapToPlay can stop it.
  StopPulse();
  if (tapToPlayRect) {
    pulseCase = Brindle::Tween::DoScale(tapToPlayRect->GetTransform(), 0.0f, 0.3f).SetEasing(Brindle::Ease::Type::CubicIn);
  }
  coinsAnimation.Hide(1.1f, 0.5f);
  livesAnimation.Hide(1.1f, 0.5f);
  Kiln::ObjectPtr<UIMainMenu> self = this;
  sideButtonsCall = Brindle::Tween::DelayedCall(0.1f, [self] {
    if (UIMainMenu* page = self.Get()) {
      page->storeButton.Hide(false);
      page->giftButton.Hide(false);
    }
  });
  if (levelMap) levelMap->OnLevelClicked.Remove(levelTapListener);
  levelTapListener = 0;
  // The close is reported after 0.3 seconds, the length of the tap-to-play shrink, so that the
  // shrink can finish while the page is still open.
  closeCall = Brindle::Tween::DelayedCall(0.3f, [self] {
    if (UIMainMenu* page = self.Get()) Brindle::UIController::OnPageClosed(page);
  });
}

void UIMainMenu::StopPulse() { pulseCase.Kill(); }

void UIMainMenu::StartTapToPlay(bool immediately) {
  StopPulse();
  if (!tapToPlayRect) return;
  Kiln::Transform& t = tapToPlayRect->GetTransform();
  if (immediately) {
    t.SetLocalScale({1.0f, 1.0f, 1.0f});
    Pulse(true);
    return;
  }
  t.SetLocalScale({0.0f, 0.0f, 1.0f});
  Kiln::ObjectPtr<UIMainMenu> self = this;
  pulseCase = Brindle::Tween::DoScale(t, 1.2f, 0.35f).SetEasing(Brindle::Ease::Type::CubicOut).OnComplete([self] {
    UIMainMenu* page = self.Get();
    if (page == nullptr || !page->tapToPlayRect) return;
    page->pulseCase = Brindle::Tween::DoScale(page->tapToPlayRect->GetTransform(), 1.0f, 0.2f)
                          .SetEasing(Brindle::Ease::Type::CubicIn)
                          .OnComplete([self] {
                            if (UIMainMenu* p = self.Get()) p->Pulse(true);
                          });
  });
}

// Each half swing starts the opposite one when it completes, so the loop lasts until pulseCase is
// killed. A full swing goes from 1.0 to 1.05 and back, 0.9 seconds each way.
void UIMainMenu::Pulse(bool up) {
  if (!tapToPlayRect) return;
  Kiln::ObjectPtr<UIMainMenu> self = this;
  pulseCase = Brindle::Tween::DoScale(tapToPlayRect->GetTransform(), up ? 1.05f : 1.0f, 0.9f)
                  .SetEasing(up ? Brindle::Ease::Type::QuadIn : Brindle::Ease::Type::QuadOut)
                  .SetUnscaledMode(true)
                  .OnComplete([self, up] {
                    if (UIMainMenu* page = self.Get()) page->Pulse(!up);
                  });
}

void UIMainMenu::OnPlayButton() {
  PlayButtonSound();
  PlayLevel(LevelController::MaxReachedLevelIndex());
}

void UIMainMenu::OnLevelTapped(int levelIndex) {
  PlayButtonSound();
  PlayLevel(levelIndex);
}

void UIMainMenu::PlayLevel(int levelIndex) {
  // Both conditions are needed to refuse: with zero lives during an infinite period the level
  // still starts.
  if (LivesSystem::Lives() <= 0 && !LivesSystem::InfiniteMode()) {
    UIAddLivesPanel::Show();
    return;
  }
  Kiln::ObjectPtr<UIMainMenu> self = this;
  // The page is disabled and the level loaded in the overlay's callback, not here. levelIndex is
  // captured by value since the callback can run after this method has returned.
  Overlay::Show(
      OverlaySeconds,
      [self, levelIndex] {
        if (UIMainMenu* page = self.Get()) Brindle::UIController::DisablePage(page);
        if (!GameController::LoadLevel(levelIndex, nullptr)) {
          // Nothing playable: the menu comes back.
          GameController::OpenMainMenu();
        }
        // Runs whether the level was loaded or the menu came back, since nothing else here lifts
        // the overlay.
        Overlay::Hide(OverlaySeconds, nullptr);
      },
      true);
}

// Matches on the game object's name, so renaming the store's object breaks both the store button
// and the add-coins button. Null entries are skipped and the first match wins.
Brindle::UIPage* UIMainMenu::FindStorePage() {
  for (Brindle::UIPage* page : Brindle::UIController::Pages()) {
    if (page != nullptr && page->GetGameObject().Name() == StorePageName) return page;
  }
  return nullptr;
}

void UIMainMenu::OnStoreButton() {
  Brindle::UIPage* store = FindStorePage();
  if (store == nullptr) {
    Kiln::Log::Error("[UI]: there is no store page \"" + std::string(StorePageName) + "\"");
    return;
  }
  // A click while the store is already up ends here, before the menu is hidden again or the map's
  // scrolling is touched.
  if (Brindle::UIController::IsDisplayed(store)) return;
  // PlayShowAnimation switches this label on again when the menu returns.
  if (levelNumberText) levelNumberText->GetGameObject().SetActive(false);
  Brindle::UIController::HidePage(this);
  Brindle::UIController::ShowPage(store);
  Kiln::ObjectPtr<UIMainMenu> self = this;
  // Waits for the store itself to close, then removes itself, unlocks the map and shows the menu;
  // closes of other pages are passed over. The callback only compares the store pointer and does
  // not dereference it. The id stays nonzero during the wait, so a second listener cannot be
  // added.
  if (storeClosedListener == 0) {
    storeClosedListener = Brindle::UIController::PageClosed().Add([self, store](Brindle::UIPage* closed) {
      UIMainMenu* page = self.Get();
      if (page == nullptr || closed != store) return;
      Brindle::UIController::PageClosed().Remove(page->storeClosedListener);
      page->storeClosedListener = 0;
      if (page->levelMap) page->levelMap->SetScrollEnabled(true);
      Brindle::UIController::ShowPage(page);
    });
  }
  if (levelMap) levelMap->SetScrollEnabled(false);
  PlayButtonSound();
}

void UIMainMenu::OnAddCoinsButton() {
  OnStoreButton();
  PlayButtonSound();
}

void UIMainMenu::OnGiftButton() {
  // Build fills this with the default template, so it is null only on a page made another way or
  // after someone has cleared it.
  if (!giftCodePanelPrefab) {
    Kiln::Log::Error("[Velmora][SDK] Gift button has no gift code panel prefab assigned.");
    return;
  }
  PlayButtonSound();
  Sdk::GiftCodePanel::Show(giftCodePanelPrefab);
}

void UIMainMenu::RefreshCurrencyPanels() {
  if (coinsPanel) coinsPanel->SetAmount(CurrencyController::Get(CurrencyType::Coins), coinsPanel->useFormattedAmount);
}

std::string UIMainMenu::PlayCaption() { return "LEVEL " + std::to_string(LevelController::MaxReachedLevelIndex() + 1); }

void UIMainMenu::RefreshReachedLevel() {
  if (playButtonText) playButtonText->text = PlayCaption();
  if (levelMap && levelMap->GetGameObject().ActiveSelf()) levelMap->Refresh();
}

// Creates and links the objects but connects no clicks; that is left to Init. levelMap is not set
// here and has to be assigned before a show for level taps to work.
UIMainMenu* UIMainMenu::Build(Kiln::Transform& root) {
  Brindle::RectTransform* pageRect = UIKit::MakeStretched(root, "UIMainMenu");
  Kiln::GameObject& pageObject = pageRect->GetGameObject();
  auto* canvas = pageObject.AddComponent<Brindle::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.menu", 20));
  auto* page = pageObject.AddComponent<UIMainMenu>();
  page->STORE_RIGHT_OFFSET_X = UILayout::Value("menu.sideOffset", 300.0f);
  page->giftCodePanelPrefab = &Sdk::GiftCodePanel::DefaultTemplate();
  // The header and the footer frame the map (its nodes scroll under them), from the screen's edges.
  UIKit::MakePanel(pageObject.GetTransform(), "Header", "menu.header", UILayout::Color("menuHeader"), false);
  UIKit::MakePanel(pageObject.GetTransform(), "Footer", "menu.footer", UILayout::Color("menuFooter"), false);
  Brindle::RectTransform* safe = UIKit::MakeStretched(pageObject.GetTransform(), "Safe Area");
  safe->GetGameObject().AddComponent<SafeAreaRect>();
  page->safeAreaRectTransform = safe;
  Kiln::Transform& t = safe->GetTransform();
  page->coinsPanel = ScreenWidgets::BuildCoinsPanel(t, "menu.coins", true);
  LivesIndicator* lives = ScreenWidgets::BuildLivesIndicator(t, "menu.lives", true);
  page->livesIndicator = &lives->GetGameObject();
  page->settingsButton = UIKit::MakeIconButton(t, "Settings Button", "menu.settings", "gear", "grey");
  // This component handles the settings click by itself, which is why Init adds no listener to
  // settingsButton.
  page->settingsButton->GetGameObject().AddComponent<SettingsPanelButton>();

  page->levelNumberText = UIKit::MakeLabel(t, "Title", "menu.title", "VELMORA", 120.0f, UILayout::Color("gold"));

  // The play button is a child of this rect, so scaling the rect in StartTapToPlay and Pulse
  // scales the button and its caption too.
  Brindle::RectTransform* tap = UIKit::MakeRect(t, "Tap To Play", "menu.tapToPlay");
  page->tapToPlayRect = tap;
  Brindle::Text* caption = nullptr;
  page->playButton = UIKit::MakeButton(tap->GetTransform(), "Play Button", "menu.play", "LEVEL 1", "green", &caption);
  page->playButtonText = caption;

  // Makes one side button and fills its slot. The slot gets the button's own rect, so the label
  // slides along as its child.
  auto side = [&](UIMainMenuButton& slot, const char* name, const char* key, const char* icon, const char* color,
                  const char* label) {
    Brindle::Button* button = UIKit::MakeIconButton(t, name, key, icon, color);
    UIKit::MakeLabel(button->GetTransform(), "Label", "menu.sideLabel", label, 34.0f, UILayout::Color("buttonText"));
    slot.button = button;
    slot.rect = button->GetComponent<Brindle::RectTransform>();
  };
  side(page->storeButton, "Store Button", "menu.store", "store", "purple", "STORE");
  side(page->giftButton, "Gift Button", "menu.gift", "gift", "purple", "GIFT");
  return page;
}

}  // namespace Velmora
