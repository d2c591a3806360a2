#pragma once
// The main menu over the level map: the play button "LEVEL n" with its tap-to-play pulse, the coin panel
// with its add button, the lives indicator, the settings button and two side buttons that slide in from
// the right edge (store and gift). A tapped level on the map plays that level. Playing needs a life: with
// none (and no infinite period) the add-lives panel opens instead. Main thread only.

#include <functional>

#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/Ease.h"
#include "Framework/TweenCase.h"
#include "Framework/UI/UIPage.h"
#include "UI/Screens/UIKit.h"

namespace Brindle {
class Button;
class LevelMap;
class RectTransform;
class Text;
}  // namespace Brindle

namespace Kiln {
class Prefab;
class Transform;
}

namespace Velmora {

class CurrencyUIPanelSimple;

// A side button of the menu: slides between its on-screen x and an x behind the right edge.
struct UIMainMenuButton {
  Kiln::ObjectPtr<Brindle::RectTransform> rect;
  Kiln::ObjectPtr<Brindle::Button> button;
  Brindle::Ease::Type showStoreButtonsCurve = Brindle::Ease::Type::BackOut;
  Brindle::Ease::Type hideStoreButtonsCurve = Brindle::Ease::Type::CubicIn;
  float showHideDuration = 0.35f;
  float savedRectPosX = 0.0f;
  float rectXPosBehindOfTheScreen = 0.0f;
  Brindle::TweenCase motion;

  // Takes the on-screen x; offscreenOffset is how far right of it the button hides.
  void Init(float offscreenOffset);
  void Show(bool immediately);
  void Hide(bool immediately);
  bool IsMoving() const { return motion.IsActive(); }
  float X() const;

 private:
  void MoveTo(float from, float to, Brindle::Ease::Type curve);
};

class UIMainMenu final : public Brindle::UIPage {
 public:
  static constexpr const char* StorePageName = "UIStore";
  static constexpr float SideButtonsDelaySeconds = 0.12f;
  static constexpr float OverlaySeconds = 0.3f;

  Kiln::ObjectPtr<Brindle::RectTransform> safeAreaRectTransform;
  Kiln::ObjectPtr<Brindle::Button> playButton;
  Kiln::ObjectPtr<Brindle::RectTransform> tapToPlayRect;
  Kiln::ObjectPtr<Brindle::Text> playButtonText;
  Kiln::ObjectPtr<CurrencyUIPanelSimple> coinsPanel;
  Kiln::ObjectPtr<Kiln::GameObject> livesIndicator;
  Kiln::ObjectPtr<Brindle::Text> levelNumberText;
  Kiln::ObjectPtr<Brindle::Button> settingsButton;
  Kiln::ObjectPtr<Brindle::LevelMap> levelMap;
  UIMainMenuButton storeButton;
  UIMainMenuButton giftButton;
  // The gift code panel's template (the game's own unless set otherwise).
  const Kiln::Prefab* giftCodePanelPrefab = nullptr;
  float STORE_RIGHT_OFFSET_X = 300.0f;

  static UIMainMenu* Build(Kiln::Transform& root);

  void Init() override;
  void OnDestroy() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;

  // Plays a level: the add-lives panel without a life, otherwise the overlay and the level.
  void PlayLevel(int levelIndex);
  void OnPlayButton();
  void OnLevelTapped(int levelIndex);
  void OnStoreButton();
  void OnAddCoinsButton();
  void OnGiftButton();
  // Redraws the coin panel (after a cloud snapshot was applied).
  void RefreshCurrencyPanels();
  // Shows the reached level again on the play button and the map (after a cloud snapshot was applied).
  void RefreshReachedLevel();
  // The tap-to-play entrance: grow, settle, then pulse without end (at once when immediately).
  void StartTapToPlay(bool immediately);
  // The store page's object name.
  static Brindle::UIPage* FindStorePage();

 private:
  static std::string PlayCaption();
  void StopPulse();
  void Pulse(bool up);
  UIScaleAnimation coinsAnimation;
  UIScaleAnimation livesAnimation;
  Brindle::TweenCase pulseCase;
  Brindle::TweenCase sideButtonsCall;
  Brindle::TweenCase closeCall;
  int levelTapListener = 0;
  int storeClosedListener = 0;
  int currencyPanelRefresh = 0;
};

}  // namespace Velmora
