#pragma once
// The completion page: "LEVEL COMPLETE!", the coins the level pays counted up and flown into the wallet,
// the power-ups a first completion grants, then the home and next-level buttons. Main thread only.

#include <vector>

#include "Engine/Object.h"
#include "Framework/TweenCase.h"
#include "Framework/UI/UIPage.h"
#include "UI/Screens/UIKit.h"

namespace Brindle {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace Brindle

namespace Kiln {
class Transform;
}

namespace Velmora {

class CurrencyUIPanelSimple;
}  // namespace Velmora
namespace Brindle {
class PURewardPanel;
}  // namespace Brindle
namespace Velmora {

class UIComplete final : public Brindle::UIPage {
 public:
  static constexpr const char* CoinsCloudKey = "Coins";
  static constexpr int FlyingCoins = 10;
  static constexpr float OverlaySeconds = 0.3f;
  // The first-completion power-ups pop in after this delay.
  static constexpr float PowerUpRewardDelaySeconds = 0.5f;

  Kiln::ObjectPtr<Brindle::Image> backgroundFade;
  Kiln::ObjectPtr<Kiln::GameObject> levelCompleteLabel;
  Kiln::ObjectPtr<Kiln::GameObject> rewardLabel;
  Kiln::ObjectPtr<Brindle::Text> rewardAmountText;
  Kiln::ObjectPtr<CurrencyUIPanelSimple> coinsPanel;
  Kiln::ObjectPtr<Brindle::PURewardPanel> powerUpRewardPanel;
  Kiln::ObjectPtr<Brindle::Button> homeButton;
  Kiln::ObjectPtr<Brindle::Button> nextLevelButton;

  static UIComplete* Build(Kiln::Transform& root);

  void Init() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;

  void NextLevel();
  void Home();
  int CurrentReward() const { return currentReward; }
  // True once the buttons may be pressed (the reward has been paid).
  bool ButtonsReady() const;

 private:
  void ShowButtons();
  void PayReward();
  int currentReward = 0;
  // Whether taking the reward made the wallet grow (the coin toast shows only then).
  bool rewardGrew = false;
  bool buttonsReady = false;
  float backgroundAlpha = 0.85f;
  UIScaleAnimation labelAnimation;
  UIScaleAnimation coinsAnimation;
  UIScaleAnimation rewardAnimation;
  UIScaleAnimation homeAnimation;
  UIScaleAnimation nextAnimation;
  Brindle::TweenCase fadeCase;
  Brindle::TweenCase countCase;
  Brindle::TweenCase pulseCase;
};

class UIGameOver final : public Brindle::UIPage {
 public:
  static constexpr float FadeSeconds = 0.3f;
  static constexpr float EntranceDelaySeconds = 0.24f;

  Kiln::ObjectPtr<Brindle::Image> backgroundFade;
  Kiln::ObjectPtr<Kiln::GameObject> levelFailedLabel;
  Kiln::ObjectPtr<Brindle::Button> menuButton;
  Kiln::ObjectPtr<Brindle::Button> replayButton;
  Kiln::ObjectPtr<Kiln::GameObject> livesWidget;

  static UIGameOver* Build(Kiln::Transform& root);

  void Init() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;

  void Replay();
  void Menu();

 private:
  float backgroundAlpha = 0.85f;
  UIScaleAnimation labelAnimation;
  UIScaleAnimation menuAnimation;
  UIScaleAnimation replayAnimation;
  Brindle::TweenCase fadeCase;
  Brindle::TweenCase entranceCase;
};

}  // namespace Velmora
