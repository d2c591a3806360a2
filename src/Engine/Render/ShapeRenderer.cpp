#include "Engine/Render/ShapeRenderer.h"

#include <algorithm>
#include <cmath>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/ScreenAffine.h"
#include "Engine/Render/Texture.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

ScreenShape Shifted(const ScreenShape& shape, float dx, float dy) {
  return shape.Transformed(ScreenAffine{1.0f, 0.0f, 0.0f, 1.0f, dx, dy});
}

Color Toward(const Color& c, float r, float g, float b, float amount) {
  const float t = std::clamp(amount, 0.0f, 1.0f);
  return Color{c.r + (r - c.r) * t, c.g + (g - c.g) * t, c.b + (b - c.b) * t, c.a};
}

}  // namespace

ScreenShape ShapeRenderer::ProjectedShape(const OrthoCamera& camera) const {
  return shape.Project(GetTransform().LocalToWorldMatrix(), camera);
}

void ShapeRenderer::Draw(Renderer& renderer, const OrthoCamera& camera, std::span<const ScreenShape* const> masks) {
  if (color.IsInvisible()) return;
  const ScreenShape base = ProjectedShape(camera);
  const bool shaded = shading.bevel != 0.0f || shading.shadowAlpha > 0.0f || shading.texture != nullptr ||
                      shading.innerShadow > 0.0f || shading.opacity < 1.0f;
  const MaskMode mode = ModeForMasks();
  // Shading works with shapes that masks cut (planks with holes); a shape shown only inside masks is flat.
  if (!shaded || (mode == MaskMode::KeepInside && !masks.empty())) {
    renderer.FillShape(base, color, masks, mode);
    return;
  }
  DrawShaded(renderer, camera, base, mode == MaskMode::CutOut ? masks : std::span<const ScreenShape* const>{});
  if (shading.innerShadow > 0.0f && (base.kind == ScreenShape::Kind::Circle || base.kind == ScreenShape::Kind::Ring)) {
    // The crescent between the inside and the inside moved down: the top of the hole in shadow.
    const float r = base.kind == ScreenShape::Kind::Ring ? base.innerRadius : base.radius;
    const ScreenShape inside = ScreenShape::Circle(base.center, r);
    const ScreenShape lower = ScreenShape::Circle(PointF{base.center.x, base.center.y + r * shading.innerShadowDepth}, r);
    const ScreenShape* cut[] = {&lower};
    renderer.FillShapeMasked(inside, Color{0.0f, 0.0f, 0.0f, shading.innerShadow}, {}, cut);
  }
}

void ShapeRenderer::DrawShaded(Renderer& renderer, const OrthoCamera& camera, const ScreenShape& base,
                               std::span<const ScreenShape* const> holes) {
  const float ppu = camera.PixelsPerUnit();
  const Color color = this->color.WithAlpha(this->color.a * std::clamp(shading.opacity, 0.0f, 1.0f));
  std::vector<const ScreenShape*> cuts(holes.begin(), holes.end());

  if (shading.shadowAlpha > 0.0f) {
    // Two steps, the farther one fainter, read as a soft edge; neither falls on the shape itself.
    const ScreenShape* self[] = {&base};
    const float sx = shading.shadowOffset.x * ppu, sy = -shading.shadowOffset.y * ppu;
    const Color black{0.0f, 0.0f, 0.0f, 1.0f};
    renderer.FillShapeMasked(Shifted(base, sx * 1.6f, sy * 1.6f), black.WithAlpha(shading.shadowAlpha * 0.45f), {}, self);
    renderer.FillShapeMasked(Shifted(base, sx, sy), black.WithAlpha(shading.shadowAlpha * 0.6f), {}, self);
  }

  auto face = [&](const ScreenShape& shape, const Color& tint, std::span<const ScreenShape* const> keep,
                  std::span<const ScreenShape* const> cut) {
    if (shading.texture == nullptr || !keep.empty()) {
      renderer.FillShapeMasked(shape, tint, keep, cut);
      return;
    }
    // The texture is anchored to the object, so a moving shape carries its pattern.
    const Texture& texture = *shading.texture;
    const Vector3 origin = GetTransform().Position();
    const Vector2 at = camera.WorldToScreen(origin);
    const float scale = std::max(shading.textureSize, 1e-3f) / static_cast<float>(std::max(1, texture.Width())) * ppu;
    renderer.FillShapeTextured(shape, texture, ScreenAffine{scale, 0.0f, 0.0f, scale, at.x, at.y}, tint, cut);
  };

  const float e = std::fabs(shading.bevel) * ppu;
  if (e < 0.25f) {
    face(base, color, {}, cuts);
    return;
  }
  // Light from above: a raised shape is lit along its top and shaded along its bottom; a recess the reverse.
  const bool raised = shading.bevel > 0.0f;
  const Color lit = Toward(color, 1.0f, 1.0f, 1.0f, shading.light);
  const Color dark = Toward(color, 0.0f, 0.0f, 0.0f, shading.shade);
  const float topBand = raised ? e * 0.5f : e, bottomBand = raised ? e : e * 0.5f;
  const Color& topColor = raised ? lit : dark;
  const Color& bottomColor = raised ? dark : lit;
  const ScreenShape down = Shifted(base, 0.0f, topBand);   // its top edge bounds the top band
  const ScreenShape up = Shifted(base, 0.0f, -bottomBand);  // its bottom edge bounds the bottom band
  if (color.IsOpaque()) {
    // An opaque face first, the bands laid over it.
    face(base, color, {}, cuts);
    std::vector<const ScreenShape*> cutTop = cuts, cutBottom = cuts;
    cutTop.push_back(&down);
    cutBottom.push_back(&up);
    renderer.FillShapeMasked(base, topColor, {}, cutTop);
    renderer.FillShapeMasked(base, bottomColor, {}, cutBottom);
    return;
  }
  // Translucent: the top band, the face and the bottom band side by side, so the shape keeps one alpha.
  std::vector<const ScreenShape*> cutTop = cuts, cutBottom = cuts;
  cutTop.push_back(&down);
  cutBottom.push_back(&up);
  renderer.FillShapeMasked(base, topColor, {}, cutTop);
  const ScreenShape* keepFace[] = {&up};
  face(down, color, keepFace, cuts);
  renderer.FillShapeMasked(base, bottomColor, {}, cutBottom);
}

}  // namespace Kiln
