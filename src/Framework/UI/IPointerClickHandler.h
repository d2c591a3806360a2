#pragma once
// Implemented by components that react to a tap on their object (buttons, text inputs). The event system
// finds the handler on the hit object or its nearest ancestor.

namespace Brindle {

class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  // False while the handler does not react (not interactable); a disabled handler still catches the tap.
  virtual bool IsClickable() const = 0;
  // The pointer went down and up again over the same handler.
  virtual void OnPointerClick() = 0;
  // While a press that began on the handler is held: true while the pointer is over it, false when it moves
  // off or is released.
  virtual void OnPointerPressChanged(bool /*pressed*/) {}
};

}  // namespace Brindle
