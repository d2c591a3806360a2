#pragma once
// The world camera: orthographic, looking down the z axis at the x-y plane. Size is the half-height of the
// view in world units; the width follows the output's aspect ratio (the render system sets the viewport to
// the output size before each frame). Main thread only.

#include <functional>

#include "Engine/Render/IWorldScreenMapper.h"
#include "Engine/Render/RenderTypes.h"

namespace Kiln {

class OrthoCamera final : public IWorldScreenMapper {
 public:
  // Half-height of the view, world units (positive).
  float Size() const { return size; }
  // Sets the half-height (world units) and stops a fit; values at or below 0 are refused.
  void SetSize(float halfHeightWorldUnits);
  // World position of the view's centre.
  Vector2 Position() const { return position; }
  // Moves the view's centre (world units) and stops a fit.
  void SetPosition(Vector2 world) {
    position = world;
    ClearFit();
  }
  // Sets the output size the mapping uses (ignored unless both are positive).
  void SetViewport(int widthPixels, int heightPixels);
  // Output size in pixels.
  int ViewportWidth() const { return viewportWidth; }
  int ViewportHeight() const { return viewportHeight; }
  // Pixels per world unit.
  float PixelsPerUnit() const;
  // Half-width of the view in world units (Size × aspect).
  float HalfWidth() const;

  // Where the fitted world area must be shown, in pixels (origin top-left), for an output of the given size.
  using ScreenAreaFn = std::function<RectF(int widthPixels, int heightPixels)>;
  // Keeps worldArea (world units; x, y its lower-left corner) wholly in view from now on, as large as it fits
  // inside the screen area and centred in it: size and position follow every viewport change (a resize, a
  // new safe area). No screenArea: the whole output.
  void SetFit(RectF worldArea, ScreenAreaFn screenArea = {});
  // Stops fitting; size and position stay as they are.
  void ClearFit();
  bool HasFit() const { return fitting; }

  Vector2 WorldToScreen(Vector3 world) const override;
  Vector3 ScreenToWorld(Vector2 screen) const override;

 private:
  float size = 5.0f;
  Vector2 position;
  int viewportWidth = 540;
  int viewportHeight = 960;
  bool fitting = false;
  RectF fitWorld;
  ScreenAreaFn fitScreen;
  void ApplyFit();
};

}  // namespace Kiln
