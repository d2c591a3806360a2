#pragma once
// What code outside the renderer needs from the camera: the mapping between world units and screen pixels.
// Screen: pixels, origin top-left, y down. World: units (metres), y up.

#include "Engine/Render/RenderTypes.h"

namespace Kiln {

class IWorldScreenMapper {
 public:
  virtual ~IWorldScreenMapper() = default;
  // World position (x, y) to the screen pixel position where it is drawn.
  virtual PointF WorldToScreen(PointF world) const = 0;
  // Screen pixel position to the world position under it.
  virtual PointF ScreenToWorld(PointF screen) const = 0;
};

}  // namespace Kiln
