#pragma once
// A sprite drawn as a filled shape (polygon, circle, ring, rounded rectangle, box) in one colour, placed by
// its object's world transform (position, rotation in degrees, scale). Shapes are in local world units.
//
// Shading gives a shape a material without images: a bevel lit from above (a light top edge and a shaded
// bottom edge — or the reverse for a recess), a soft shadow cast down and to the right onto whatever lies
// below, the shadowed far wall of a hole, some translucency, and a texture repeated across it and tinted by
// the colour. Shading keeps the shape's own
// translucency: a translucent shape's bands are drawn side by side, never over each other.

#include <memory>
#include <vector>

#include "Engine/Render/ShapeGeometry.h"
#include "Engine/Render/WorldRenderer.h"

namespace Kiln {

class Texture;

// How a shape is shaded beyond its flat colour. Lengths in world units; zero (or no texture) turns a part off.
struct ShapeShading {
  // Width of the bottom edge's band (the top band is half as wide). Negative: a recess, lit at the bottom.
  float bevel = 0.0f;
  float light = 0.3f;  // how far the lit band goes towards white, 0 … 1
  float shade = 0.3f;  // how far the shaded band goes towards black, 0 … 1
  // The shadow's offset (world units, y up) and darkness (alpha of black); drawn in two soft steps.
  Vector2 shadowOffset{0.0f, 0.0f};
  float shadowAlpha = 0.0f;
  // Circles and rings: the top of the inside (a ring's open middle) darkened by a crescent of black of this
  // alpha, the far wall of a hole in shadow; innerShadowDepth is how far down it reaches, as a fraction of
  // the radius.
  float innerShadow = 0.0f;
  float innerShadowDepth = 0.35f;
  // Multiplies the colour's alpha: translucent enough to make out what lies beneath.
  float opacity = 1.0f;
  // Repeated across the shape, multiplied by the colour; one repeat spans textureSize world units.
  std::shared_ptr<const Texture> texture;
  float textureSize = 1.0f;
};

class ShapeRenderer : public WorldRenderer {
 public:
  // The shape in local units.
  const ShapeGeometry& Shape() const { return shape; }
  // Replaces the shape.
  void SetShape(ShapeGeometry value) { shape = std::move(value); }
  // Fill colour (alpha below 1 blends, alpha 0 draws nothing).
  const Color& GetColor() const { return color; }
  // Sets the fill colour.
  void SetColor(const Color& value) { color = value; }
  // The shading (none by default).
  const ShapeShading& Shading() const { return shading; }
  void SetShading(ShapeShading value) { shading = std::move(value); }

  // The shape on screen for this frame's transform and camera.
  ScreenShape ProjectedShape(const OrthoCamera& camera) const;

  void Draw(Renderer& renderer, const OrthoCamera& camera, std::span<const ScreenShape* const> masks) override;

 private:
  void DrawShaded(Renderer& renderer, const OrthoCamera& camera, const ScreenShape& base,
                  std::span<const ScreenShape* const> holes);

  ShapeGeometry shape;
  Color color;
  ShapeShading shading;
};

}  // namespace Kiln
