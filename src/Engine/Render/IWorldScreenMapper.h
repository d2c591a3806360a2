#pragma once
// What code outside the renderer needs from the camera: the mapping between world units and screen pixels,
// both ways. Screen: pixels, origin top-left, y down. World: units (metres), y up; depth (z) is ignored.

#include "Engine/Input/IWorldToScreen.h"
#include "Engine/Vector.h"

namespace Kiln {

class IWorldScreenMapper : public IWorldToScreen {
 public:
  // Screen pixel position to the world position under it (z = 0).
  virtual Vector3 ScreenToWorld(Vector2 screen) const = 0;
};

}  // namespace Kiln
