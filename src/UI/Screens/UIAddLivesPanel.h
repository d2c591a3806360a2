#pragma once
// The popup that sells one life for 200 coins, with the time until the next free life. A page of the page
// controller; it slides in from hidePos and fades its background in, and reports itself as a popup window.
// Main thread only; needs the wallet and the lives system.

#include "Engine/Object.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"
#include "Framework/UI/UIPage.h"

namespace Brindle {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace Brindle

namespace Velmora {

class LivesStatus;

class UIAddLivesPanel : public Brindle::UIPage {
 public:
  static constexpr int LifePrice = 200;
  static constexpr float AnimationSeconds = 0.3f;

  Kiln::ObjectPtr<Brindle::RectTransform> panel;
  Kiln::Vector2 hidePos{0.0f, -1400.0f};
  Kiln::ObjectPtr<Brindle::Image> backgroundImage;
  Kiln::ObjectPtr<Brindle::Button> buyLifeButton;
  Kiln::ObjectPtr<Brindle::Text> lifePriceText;
  Kiln::ObjectPtr<Brindle::Button> closeButton;
  Kiln::ObjectPtr<Kiln::GameObject> timerGroup;
  Kiln::ObjectPtr<Kiln::GameObject> fullGroup;
  Kiln::ObjectPtr<Brindle::Text> livesAmountText;
  Kiln::ObjectPtr<Brindle::Text> timeText;

  // Opens the page when it exists.
  static void Show();
  // True when the page exists.
  static bool Exists();
  // True while the page is displayed.
  static bool IsOpened();

  void Init() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;
  void OnEnable() override;
  void OnDisable() override;

  // The buy button: takes 200 coins for a life, or says "Not enough coins".
  void BuyLife();
  // The close button.
  void Close();
  // Draws a lives status.
  void Draw(const LivesStatus& status);

 private:
  static bool CanBuy(const LivesStatus& status);
  Kiln::Color backColor;
  Kiln::Vector2 showPos;
  bool initialised = false;
  int statusListener = 0;
  Brindle::TweenCase fadeCase;
  Brindle::TweenCase slideCase;
};

}  // namespace Velmora
