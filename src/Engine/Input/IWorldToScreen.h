#pragma once
// Maps world positions to screen pixels; the renderer's camera implements it so scripts can tap board
// objects by world position.

#include "Engine/Vector.h"

namespace Kiln {

class IWorldToScreen {
 public:
  virtual ~IWorldToScreen() = default;
  // Screen position in pixels (origin top-left) of a world point.
  virtual Vector2 WorldToScreen(Vector3 worldPoint) const = 0;
};

}  // namespace Kiln
