#pragma once
// One reusable toast visual as the toast queue drives it: a background rectangle, a text label inside its
// padding and a group alpha over both. Coordinates are those of the toast root (canvas units, y up).

#include <string>

#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"

namespace Brindle {

// The measured shape of one toast.
struct ToastViewLayout {
  // Background size, canvas units.
  Kiln::Vector2 size;
  // Label insets: x left and right, y top and bottom.
  Kiln::Vector2 padding;
  float fontSize = 62.0f;
  // Lines the label shows at most; the rest is cut off.
  int maxLines = 3;
  // True: the background is the shared rounded sprite nine-sliced with pixelsPerUnitMultiplier; false: a
  // plain rectangle.
  bool rounded = false;
  float pixelsPerUnitMultiplier = 1.0f;
};

class IToastView {
 public:
  virtual ~IToastView() = default;
  // Shows or hides the whole view.
  virtual void SetActive(bool active) = 0;
  // Draws the view over every other toast.
  virtual void MoveToFront() = 0;
  // Opacity of the whole view, 0-1.
  virtual void SetAlpha(float alpha) = 0;
  // Background tint, text colour and extra line spacing.
  virtual void SetStyle(const Kiln::Color& background, const Kiln::Color& text, float lineSpacing) = 0;
  // The label's text (empty clears it).
  virtual void SetText(const std::string& text) = 0;
  // Size, padding, font and corners.
  virtual void ApplyLayout(const ToastViewLayout& layout) = 0;
  // Places the view's centre.
  virtual void SetCenter(Kiln::Vector2 center) = 0;
};

}  // namespace Brindle
