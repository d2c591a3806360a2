#pragma once
// A filled shape in screen space, the unit the span rasteriser fills. Every drawing call (and every world
// sprite, after its transform and the camera are applied) becomes one of these.

#include <vector>

#include "Engine/Render/RenderTypes.h"

namespace Kiln {

struct ScreenAffine;

struct ScreenShape {
  enum class Kind {
    Polygon,      // contours, filled by the non-zero winding rule (convex, concave, several pieces)
    Circle,       // center, radius
    Ring,         // center, radius (outer), innerRadius; the inside of innerRadius is left empty
    RoundedRect,  // rect, cornerRadius (limited to half the smaller side)
  };

  Kind kind = Kind::Polygon;
  std::vector<std::vector<PointF>> contours;
  PointF center;
  float radius = 0.0f;
  float innerRadius = 0.0f;
  RectF rect;
  float cornerRadius = 0.0f;

  // A polygon with one contour.
  static ScreenShape Polygon(std::vector<PointF> points);
  static ScreenShape Circle(PointF center, float radius);
  static ScreenShape Ring(PointF center, float outerRadius, float innerRadius);
  static ScreenShape RoundedRect(RectF rect, float cornerRadius);
  // An axis-aligned rectangle (a rounded rectangle with radius 0).
  static ScreenShape Rect(RectF rect);

  // The shape mapped through t. Circles and rectangles stay exact while t keeps them round and axis-aligned;
  // otherwise they become fine polygons.
  ScreenShape Transformed(const ScreenAffine& t) const;

  // The rectangle that holds the shape (may be empty).
  RectF Bounds() const;

  bool operator==(const ScreenShape&) const = default;
};

}  // namespace Kiln
