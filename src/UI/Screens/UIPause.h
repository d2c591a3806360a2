#pragma once
// The pause page over a level: continue (or close) goes back to the board, quit asks first (unless lives
// are infinite) and spends the reserved life. While it is open the level timer stands still. Also the
// quit confirmation popup. Main thread only.

#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/CallbackList.h"
#include "Framework/TweenCase.h"
#include "Framework/UI/UIPage.h"

namespace Brindle {
class Button;
class Image;
class RectTransform;
}  // namespace Brindle

namespace Kiln {
class Transform;
}

namespace Velmora {

class UILevelQuitPopUp final : public Kiln::Component {
 public:
  Kiln::ObjectPtr<Brindle::Button> smallCloseButton;
  Kiln::ObjectPtr<Brindle::Button> bigCloseButton;
  Kiln::ObjectPtr<Brindle::Button> confirmButton;
  Brindle::CallbackList<> OnCancelExitEvent;
  Brindle::CallbackList<> OnConfirmExitEvent;

  void Init();
  void Show();
  void Hide();
  bool IsOpened() const;

 private:
  bool initialised = false;
};

class UIPause final : public Brindle::UIPage {
 public:
  static constexpr float AnimationSeconds = 0.3f;
  static constexpr float HiddenOffset = 2000.0f;
  static constexpr float BackdropAlpha = 0.3f;
  static constexpr float OverlaySeconds = 0.3f;

  Kiln::ObjectPtr<Brindle::RectTransform> panel;
  Kiln::ObjectPtr<Brindle::Image> backgroundImage;
  Kiln::ObjectPtr<Brindle::Button> continueButton;
  Kiln::ObjectPtr<Brindle::Button> closeButton;
  Kiln::ObjectPtr<Brindle::Button> quitButton;
  Kiln::ObjectPtr<UILevelQuitPopUp> levelQuitPopUp;

  static UIPause* Build(Kiln::Transform& root);
  // True while the page is displayed.
  static bool IsOpened();

  void Init() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;
  void OnEnable() override;
  void OnDisable() override;

  void Continue();
  void Quit();
  void ConfirmedExit();
  // Times the quit popup was hidden by a cancel (diagnostics and tests).
  int CancelCount() const { return cancelCount; }

 private:
  void Listen();
  void StopListening();
  Kiln::Vector2 shownPosition;
  bool initialised = false;
  int confirmListener = 0;
  int cancelListener = 0;
  int cancelCount = 0;
  Brindle::TweenCase fadeCase;
  Brindle::TweenCase slideCase;
};

}  // namespace Velmora
