/*
 * Makes screen shapes, maps them through an affine transform and measures their bounds. Each
 * factory fills the fields its kind uses and leaves the rest at their defaults, which keeps the
 * defaulted equality meaningful, since it compares every field whatever the kind. Transformed
 * keeps a circle, ring or rectangle in its compact form when the map allows it, and otherwise
 * returns polygon contours.
 */
#include "Engine/Render/ScreenShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Render/ScreenAffine.h"

namespace Kiln {

ScreenShape ScreenShape::Polygon(std::vector<PointF> points) {
  ScreenShape shape;
  shape.kind = Kind::Polygon;
  shape.contours.push_back(std::move(points));
  return shape;
}

ScreenShape ScreenShape::Circle(PointF center, float radius) {
  ScreenShape shape;
  shape.kind = Kind::Circle;
  shape.center = center;
  shape.radius = radius;
  return shape;
}

ScreenShape ScreenShape::Ring(PointF center, float outerRadius, float innerRadius) {
  ScreenShape shape;
  shape.kind = Kind::Ring;
  shape.center = center;
  shape.radius = outerRadius;
  shape.innerRadius = innerRadius;
  return shape;
}

ScreenShape ScreenShape::RoundedRect(RectF rect, float cornerRadius) {
  ScreenShape shape;
  shape.kind = Kind::RoundedRect;
  shape.rect = rect;
  shape.cornerRadius = cornerRadius;
  return shape;
}

ScreenShape ScreenShape::Rect(RectF rect) { return RoundedRect(rect, 0.0f); }

ScreenShape ScreenShape::Transformed(const ScreenAffine& t) const {
  switch (kind) {
    case Kind::Polygon: {
      ScreenShape shape;
      for (const auto& contour : contours) {
        std::vector<PointF> points;
        points.reserve(contour.size());
        for (const PointF& p : contour) points.push_back(t.Apply(p));
        shape.contours.push_back(std::move(points));
      }
      return shape;
    }
    case Kind::Circle:
    case Kind::Ring: {
      const bool ring = kind == Kind::Ring;
      // Moving to the centre first puts the shape's centre at the local origin, where
      // EllipsePoints expects it.
      const ScreenAffine local = ScreenAffine{1.0f, 0.0f, 0.0f, 1.0f, center.x, center.y}.Then(t);
      if (t.IsSimilarity()) {
        const float scale = t.ColumnLength(0);
        return ring ? Ring(t.Apply(center), radius * scale, innerRadius * scale) : Circle(t.Apply(center), radius * scale);
      }
      ScreenShape shape;
      shape.contours.push_back(EllipsePoints(local, radius, false));
      // The inner outline runs the other way, so the non-zero rule leaves it empty.
      if (ring && innerRadius > 0.0f) shape.contours.push_back(EllipsePoints(local, innerRadius, true));
      return shape;
    }
    case Kind::RoundedRect: {
      // Square corners survive unequal scaling, but round ones would become elliptical, which a
      // single cornerRadius cannot express, so those need a uniform scale as well.
      if (t.IsAxisAligned() && (cornerRadius <= 0.0f || t.IsSimilarity())) {
        const PointF p = t.Apply(rect.x, rect.y), q = t.Apply(rect.Right(), rect.Bottom());
        // A mirror swaps the mapped corners, so they are sorted again: x 10 to 40 under a scale of
        // -1 becomes -10 to -40, stored as x -40 with width 30.
        const RectF mapped{std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
        return RoundedRect(mapped, cornerRadius * t.ColumnLength(0));
      }
      const ScreenAffine local =
          ScreenAffine{1.0f, 0.0f, 0.0f, 1.0f, rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f}.Then(t);
      return Polygon(RoundedRectPoints(local, rect.w, rect.h, cornerRadius));
    }
  }
  // Every kind returns above; a value outside the enum yields an empty polygon.
  return ScreenShape{};
}

RectF ScreenShape::Bounds() const {
  switch (kind) {
    case Kind::Circle:
    case Kind::Ring:
      // The outer radius alone decides the bounds of a ring.
      return RectF{center.x - radius, center.y - radius, 2 * radius, 2 * radius};
    case Kind::RoundedRect:
      return rect;
    case Kind::Polygon:
      break;
  }
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  for (const auto& contour : contours) {
    for (const PointF& p : contour) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  }
  // The starting values are still crossed when no contour holds a point, so such a shape gets an
  // empty rectangle at the origin.
  if (minX > maxX) return RectF{};
  return RectF{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace Kiln
