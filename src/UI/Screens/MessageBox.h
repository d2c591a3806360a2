#pragma once
// The game page's message box, where the tutorials write: a rounded panel with one wrapped message. It is
// placed by the height of a point of the board (its horizontal place stays), grows to fit its text, stays
// inside the safe area, and moves off whatever it is told to keep clear of (the target the message is about
// and the hand pointing at it), so a message never hides what it points at; where the full clearance leaves no
// room (a short screen), it takes the nearest gap that holds it. Main thread only.

#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"

namespace Brindle {
class RectTransform;
class Text;
}  // namespace Brindle

namespace Velmora {

class MessageBox final : public Kiln::Component {
 public:
  static constexpr float BounceSeconds = 0.3f;
  static constexpr float BounceFrom = 0.85f;
  // Canvas units between the text and the panel's edges, and between the panel and what it keeps clear of.
  static constexpr float Padding = 36.0f;
  static constexpr float Clearance = 24.0f;

  Kiln::ObjectPtr<Brindle::RectTransform> rect;
  Kiln::ObjectPtr<Brindle::Text> messageText;

  // Hides the box.
  void Init();
  // Shows text (rich text) at fontSize (canvas units) with the box's centre at the height of worldPosition,
  // then moved off every rectangle of keepClear (screen pixels), and bounces it in.
  void Activate(const std::string& text, Kiln::Vector3 worldPosition, float fontSize,
                const std::vector<Kiln::RectF>& keepClear = {});
  // Hides the box (and lets a lifted box down with the overlay's layer).
  void Disable();
  // Draws the box above the tutorial overlay's dimming layer.
  void ActivateTutorial();

  bool IsShown() const;
  // The text shown now.
  const std::string& Text() const;

 private:
  void Place(Kiln::Vector3 worldPosition, const std::vector<Kiln::RectF>& keepClear);
  Brindle::TweenCase bounce;
};

}  // namespace Velmora
