/*
 * Draws a text box centred on its object's world position. Draw turns the world sizes into pixels
 * with one factor, passes the text and a pixel-sized copy of the style to the renderer, and puts
 * the renderer's transform back as it found it.
 */
#include "Engine/Render/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Transform.h"

namespace Kiln {

void TextRenderer::Draw(Renderer& renderer, const OrthoCamera& camera, std::span<const ScreenShape* const>) {
  if (text.empty() || style.color.IsInvisible()) return;
  const Transform& transform = GetTransform();
  Vector3 scale = transform.LossyScale();
  // One factor serves width, height and font, so uneven scale never stretches glyphs: scale (2, 1)
  // at 50 pixels per unit gives 100, and a 4 by 1 box becomes 400 by 100 pixels.
  float factor = std::max(std::fabs(scale.x), std::fabs(scale.y)) * camera.PixelsPerUnit();
  if (factor <= 0.0f) return;
  Vector2 center = camera.WorldToScreen(transform.LocalToWorldMatrix().Translation());
  float w = boxSize.x * factor, h = boxSize.y * factor;
  TextStyle pixelStyle = style;
  pixelStyle.fontSize = std::max(1.0f, fontSize * factor);
  // The object's turn about its own position; world y is up, so a counter-clockwise world turn is a
  // negative (counter-clockwise) turn on screen.
  const Matrix4x4 world = transform.LocalToWorldMatrix();
  const float degrees = -std::atan2(world.m[1][0], world.m[0][0]) * 180.0f / std::numbers::pi_v<float>;
  const ScreenAffine previous = renderer.Transform();
  if (std::fabs(degrees) > 1e-3f) {
    // The turn comes first and the transform already in force is applied after it.
    renderer.SetTransform(ScreenAffine::Rotation(degrees, PointF{center.x, center.y}).Then(previous));
  }
  renderer.DrawText(text, RectF{center.x - w * 0.5f, center.y - h * 0.5f, w, h}, pixelStyle);
  renderer.SetTransform(previous);
}

}  // namespace Kiln
