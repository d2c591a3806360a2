#include "Engine/Render/ScreenShape.h"

#include <algorithm>
#include <limits>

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

RectF ScreenShape::Bounds() const {
  switch (kind) {
    case Kind::Circle:
    case Kind::Ring:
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
  if (minX > maxX) return RectF{};
  return RectF{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace Kiln
