#pragma once
// The world camera: orthographic, looking down the z axis at the x-y plane. Size is the half-height of the
// view in world units; the width follows the output's aspect ratio (the render system sets the viewport to
// the output size before each frame). Main thread only.

#include "Engine/Render/IWorldScreenMapper.h"

namespace Kiln {

class OrthoCamera final : public IWorldScreenMapper {
 public:
  // Half-height of the view, world units (positive).
  float Size() const { return size; }
  // Sets the half-height (world units); values at or below 0 are refused.
  void SetSize(float halfHeightWorldUnits);
  // World position of the view's centre.
  Vector2 Position() const { return position; }
  // Moves the view's centre (world units).
  void SetPosition(Vector2 world) { position = world; }
  // Sets the output size the mapping uses (ignored unless both are positive).
  void SetViewport(int widthPixels, int heightPixels);
  // Output size in pixels.
  int ViewportWidth() const { return viewportWidth; }
  int ViewportHeight() const { return viewportHeight; }
  // Pixels per world unit.
  float PixelsPerUnit() const;
  // Half-width of the view in world units (Size × aspect).
  float HalfWidth() const;

  Vector2 WorldToScreen(Vector3 world) const override;
  Vector3 ScreenToWorld(Vector2 screen) const override;

 private:
  float size = 5.0f;
  Vector2 position;
  int viewportWidth = 540;
  int viewportHeight = 960;
};

}  // namespace Kiln
