#pragma once
// The world camera: orthographic, looking down the z axis at the x-y plane. Size is the half-height of the
// view in world units; the width follows the output's aspect ratio. Main thread only.

#include "Engine/Render/IWorldScreenMapper.h"

namespace Kiln {

class OrthoCamera final : public IWorldScreenMapper {
 public:
  // Half-height of the view, world units (positive).
  float Size() const { return size; }
  void SetSize(float halfHeightWorldUnits);
  // World position of the view's centre.
  PointF Position() const { return position; }
  void SetPosition(PointF world) { position = world; }
  // Output size in pixels; the renderer's size is set before each frame is drawn.
  void SetViewport(int widthPixels, int heightPixels);
  int ViewportWidth() const { return viewportWidth; }
  int ViewportHeight() const { return viewportHeight; }
  // Pixels per world unit.
  float PixelsPerUnit() const;
  // Half-width of the view in world units (Size × aspect).
  float HalfWidth() const;

  PointF WorldToScreen(PointF world) const override;
  PointF ScreenToWorld(PointF screen) const override;

 private:
  float size = 5.0f;
  PointF position;
  int viewportWidth = 540;
  int viewportHeight = 960;
};

}  // namespace Kiln
