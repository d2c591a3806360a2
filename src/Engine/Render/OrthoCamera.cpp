/*
 * Maps between world units and screen pixels for a camera given by its centre and half height. The
 * view is either set by SetSize or fitted to a world area, in which case each SetViewport works
 * out size and position again.
 */
#include "Engine/Render/OrthoCamera.h"

#include <algorithm>
#include <cassert>

namespace Kiln {

void OrthoCamera::SetSize(float halfHeightWorldUnits) {
  assert(halfHeightWorldUnits > 0.0f && "camera size must be positive");
  if (halfHeightWorldUnits > 0.0f) size = halfHeightWorldUnits;
  // Ends fitting, or the next SetViewport would overwrite the chosen size.
  ClearFit();
}

void OrthoCamera::SetViewport(int widthPixels, int heightPixels) {
  // Sizes of zero or less keep the last viewport, as HalfWidth and the fit divide by these values.
  if (widthPixels > 0 && heightPixels > 0) {
    viewportWidth = widthPixels;
    viewportHeight = heightPixels;
  }
  if (fitting) ApplyFit();
}

void OrthoCamera::SetFit(RectF worldArea, ScreenAreaFn screenArea) {
  assert(worldArea.w > 0.0f && worldArea.h > 0.0f && "the fitted world area must have a size");
  // Written as a negated test so that NaN sizes are refused too.
  if (!(worldArea.w > 0.0f && worldArea.h > 0.0f)) return;
  fitting = true;
  fitWorld = worldArea;
  fitScreen = std::move(screenArea);
  ApplyFit();
}

void OrthoCamera::ClearFit() {
  fitting = false;
  fitScreen = nullptr;
}

void OrthoCamera::ApplyFit() {
  const float w = static_cast<float>(viewportWidth), h = static_cast<float>(viewportHeight);
  RectF area = fitScreen ? fitScreen(viewportWidth, viewportHeight) : RectF{0.0f, 0.0f, w, h};
  // An area outside the output, or of no size, falls back to the whole output rather than a broken view.
  const float x0 = std::clamp(area.x, 0.0f, w), y0 = std::clamp(area.y, 0.0f, h);
  const float x1 = std::clamp(area.x + area.w, 0.0f, w), y1 = std::clamp(area.y + area.h, 0.0f, h);
  area = x1 - x0 >= 1.0f && y1 - y0 >= 1.0f ? RectF{x0, y0, x1 - x0, y1 - y0} : RectF{0.0f, 0.0f, w, h};
  // The tighter direction decides, so the whole world area fits: 10 by 10 units in 800 by 600
  // pixels gives min(80, 60) = 60 pixels per unit and size 5.
  const float ppu = std::min(area.w / fitWorld.w, area.h / fitWorld.h);
  size = h / (2.0f * ppu);
  // The area's centre on screen shows the world area's centre.
  const float cx = fitWorld.x + fitWorld.w * 0.5f, cy = fitWorld.y + fitWorld.h * 0.5f;
  // The camera moves opposite to the area's offset: an area centred 100 pixels right of the middle
  // at 60 pixels per unit shifts it 1.67 units left. The sign differs for y because screen y
  // points down.
  position.x = cx - (area.x + area.w * 0.5f - w * 0.5f) / ppu;
  position.y = cy + (area.y + area.h * 0.5f - h * 0.5f) / ppu;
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

// The exact inverse of WorldToScreen, so a change to one needs the matching change in the other.
Vector3 OrthoCamera::ScreenToWorld(Vector2 screen) const {
  float ppu = PixelsPerUnit();
  return Vector3{(screen.x - viewportWidth * 0.5f) / ppu + position.x,
                 (viewportHeight * 0.5f - screen.y) / ppu + position.y, 0.0f};
}

}  // namespace Kiln
