#pragma once
// A screen or popup of the page controller. The controller calls Init once, then PlayShowAnimation and
// PlayHideAnimation when the page is shown or hidden; the page reports the end of each animation back with
// UIController::OnPageOpened / OnPageClosed (a page without animations may do so at once). A page draws
// through its own canvas, enabled while shown. Main thread only.

#include "Engine/Component.h"

namespace Brindle {

class Canvas;

class UIPage : public Kiln::Component {
 public:
  // Leaves the controller's page list and open popups, so neither keeps a pointer to a freed page.
  ~UIPage() override;

  // One-time set-up, called by the controller's Init.
  virtual void Init() {}
  // Starts the show animation; must end in UIController::OnPageOpened(this). Default: reports at once.
  virtual void PlayShowAnimation();
  // Starts the hide animation; must end in UIController::OnPageClosed(this). Default: reports at once.
  virtual void PlayHideAnimation();

  // True from a show request until a hide request.
  bool IsPageDisplayed() const { return isPageDisplayed; }
  // The page's canvas (on its object), or nullptr.
  Canvas* GetCanvas() const;
  // Switches the page's canvas on or off (drawing and hits).
  void EnableCanvas();
  void DisableCanvas();

 private:
  friend class UIController;
  bool isPageDisplayed = false;
};

}  // namespace Brindle
