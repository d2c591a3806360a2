#pragma once
// A sprite drawn as a filled shape (polygon, circle, ring, rounded rectangle, box) in one colour, placed by
// its object's world transform (position, rotation in degrees, scale). Shapes are in local world units.

#include <vector>

#include "Engine/Render/ShapeGeometry.h"
#include "Engine/Render/WorldRenderer.h"

namespace Kiln {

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

  // The shape on screen for this frame's transform and camera.
  ScreenShape ProjectedShape(const OrthoCamera& camera) const;

  void Draw(Renderer& renderer, const OrthoCamera& camera, std::span<const ScreenShape* const> masks) override;

 private:
  ShapeGeometry shape;
  Color color;
};

}  // namespace Kiln
