#include "Engine/Render/OrthoCamera.h"

#include <cassert>

namespace Kiln {

void OrthoCamera::SetSize(float halfHeightWorldUnits) {
  assert(halfHeightWorldUnits > 0.0f && "camera size must be positive");
  if (halfHeightWorldUnits > 0.0f) size = halfHeightWorldUnits;
}

void OrthoCamera::SetViewport(int widthPixels, int heightPixels) {
  if (widthPixels > 0 && heightPixels > 0) {
    viewportWidth = widthPixels;
    viewportHeight = heightPixels;
  }
}

float OrthoCamera::PixelsPerUnit() const { return static_cast<float>(viewportHeight) / (2.0f * size); }

float OrthoCamera::HalfWidth() const {
  return size * static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
}

Vector2 OrthoCamera::WorldToScreen(Vector3 world) const {
  float ppu = PixelsPerUnit();
  return Vector2{(world.x - position.x) * ppu + viewportWidth * 0.5f,
                viewportHeight * 0.5f - (world.y - position.y) * ppu};
}

Vector3 OrthoCamera::ScreenToWorld(Vector2 screen) const {
  float ppu = PixelsPerUnit();
  return Vector3{(screen.x - viewportWidth * 0.5f) / ppu + position.x,
                 (viewportHeight * 0.5f - screen.y) / ppu + position.y, 0.0f};
}

}  // namespace Kiln
