#pragma once
// Implemented by components that follow a dragging pointer (scroll views). A press that lands on the handler's
// object or below it becomes a drag once the pointer has moved a few pixels while held; from then on the
// press no longer clicks what it began on (that handler hears OnPointerPressChanged(false)). The event system
// finds the handler on the hit object or its nearest ancestor.

#include "Engine/Vector.h"

namespace Brindle {

class IPointerDragHandler {
 public:
  virtual ~IPointerDragHandler() = default;
  // The drag starts; pressPoint is where the pointer went down (screen pixels, origin top-left).
  virtual void OnBeginDrag(Kiln::Vector2 pressPoint) = 0;
  // The pointer moved while dragging.
  virtual void OnDrag(Kiln::Vector2 screenPoint) = 0;
  // The pointer was released (or the handler's object went away from under it).
  virtual void OnEndDrag(Kiln::Vector2 screenPoint) = 0;
  // The mouse wheel turned over the handler's object (notches, positive: away from the player).
  virtual void OnWheel(float /*notches*/) {}
};

}  // namespace Brindle
