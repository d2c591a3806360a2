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

PointF OrthoCamera::WorldToScreen(PointF world) const {
  float ppu = PixelsPerUnit();
  return PointF{(world.x - position.x) * ppu + viewportWidth * 0.5f,
                viewportHeight * 0.5f - (world.y - position.y) * ppu};
}

PointF OrthoCamera::ScreenToWorld(PointF screen) const {
  float ppu = PixelsPerUnit();
  return PointF{(screen.x - viewportWidth * 0.5f) / ppu + position.x,
                (viewportHeight * 0.5f - screen.y) / ppu + position.y};
}

}  // namespace Kiln
