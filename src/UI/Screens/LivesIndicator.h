#pragma once
// The lives widget of the menus: the count (or the infinity mark during an infinite period), the time until
// the next life or "FULL!", and an optional add button that opens UIAddLivesPanel. Main thread only.

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"

namespace Brindle {
class Button;
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace Brindle

namespace Velmora {

class LivesStatus;

class LivesIndicator : public Kiln::Component {
 public:
  static constexpr float FadeSeconds = 0.3f;

  // A stored placement of the duration text.
  struct Layout {
    Kiln::Vector2 anchoredPosition;
    Kiln::Vector2 sizeDelta;
  };

  Kiln::ObjectPtr<Brindle::Text> livesCountText;
  Kiln::ObjectPtr<Kiln::GameObject> infinityImage;
  Kiln::ObjectPtr<Brindle::Text> durationText;
  Kiln::ObjectPtr<Brindle::Button> addButton;
  Layout withAddButton;
  Layout withoutAddButton;
  Kiln::ObjectPtr<Brindle::CanvasGroup> fadeGroup;

  // True when the add button is in use (the panel exists and the button is set).
  bool AddButtonEnabled() const { return addButonEnabled; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  // Fades the widget in / out over 0.3 s.
  void Show();
  void Hide();
  // Draws a lives status.
  void Draw(const LivesStatus& status);

 private:
  bool addButonEnabled = false;
  int statusListener = 0;
  Brindle::TweenCase fadeCase;
};

}  // namespace Velmora
