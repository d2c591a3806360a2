#pragma once
// A filled shape in an object's local space (world units before the transform), as sprites and masks hold
// it, and its projection to the screen through a transform and the camera.

#include <vector>

#include "Engine/Matrix4x4.h"
#include "Engine/Render/ScreenShape.h"
#include "Engine/Vector.h"

namespace Kiln {

class OrthoCamera;

// The kinds of shape a sprite can have.
enum class ShapeKind {
  Polygon,      // one or more outlines (pieces), convex or concave
  Circle,       // radius around the origin
  Ring,         // band between innerRadius and radius around the origin
  RoundedRect,  // size centred on the origin, cornerRadius
  Box,          // size centred on the origin
};

struct ShapeGeometry {
  ShapeKind kind = ShapeKind::Box;
  std::vector<std::vector<Vector2>> pieces;  // Polygon: local points, world units
  float radius = 0.5f;                       // Circle, Ring: outer radius
  float innerRadius = 0.25f;                 // Ring
  Vector2 size{1.0f, 1.0f};                  // Box, RoundedRect
  float cornerRadius = 0.0f;                 // RoundedRect

  static ShapeGeometry Polygon(std::vector<Vector2> points);
  static ShapeGeometry Circle(float radius);
  static ShapeGeometry Ring(float outerRadius, float innerRadius);
  static ShapeGeometry RoundedRect(Vector2 size, float cornerRadius);
  static ShapeGeometry Box(Vector2 size);

  // The shape in screen pixels after localToWorld and the camera. Circles and rounded rectangles stay exact
  // while the transform keeps them round and upright; otherwise they become fine polygons.
  ScreenShape Project(const Matrix4x4& localToWorld, const OrthoCamera& camera) const;
};

}  // namespace Kiln
