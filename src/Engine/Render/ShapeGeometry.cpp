/*
 * Describes shapes in local units and projects them to screen pixels. Project first folds the
 * object's matrix and the camera into one affine map, then tests that map to choose between an
 * exact circle, ring or rounded rectangle and a polygon traced through it. The geometry itself is
 * not changed, so one instance can be projected again with another matrix or camera.
 */
#include "Engine/Render/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/ScreenAffine.h"

namespace Kiln {
namespace {

// Keeps the x and y parts of the matrix and drops z. With 100 pixels per unit, a 540 × 960
// viewport, the camera at the origin and an identity matrix, world (1, 2) lands on (370, 280).
ScreenAffine MakeAffine(const Matrix4x4& w, const OrthoCamera& camera) {
  float ppu = camera.PixelsPerUnit();
  Vector2 cam = camera.Position();
  float halfW = camera.ViewportWidth() * 0.5f, halfH = camera.ViewportHeight() * 0.5f;
  // Screen y grows downwards, world y upwards.
  return ScreenAffine{w.m[0][0] * ppu,  w.m[0][1] * ppu,  -w.m[1][0] * ppu, -w.m[1][1] * ppu,
                      (w.m[0][3] - cam.x) * ppu + halfW, halfH - (w.m[1][3] - cam.y) * ppu};
}

}  // namespace

ShapeGeometry ShapeGeometry::Polygon(std::vector<Vector2> points) {
  ShapeGeometry g;
  g.kind = ShapeKind::Polygon;
  g.pieces.push_back(std::move(points));
  return g;
}

ShapeGeometry ShapeGeometry::Circle(float radius) {
  ShapeGeometry g;
  g.kind = ShapeKind::Circle;
  g.radius = radius;
  return g;
}

ShapeGeometry ShapeGeometry::Ring(float outerRadius, float innerRadius) {
  ShapeGeometry g;
  g.kind = ShapeKind::Ring;
  g.radius = outerRadius;
  g.innerRadius = innerRadius;
  return g;
}

ShapeGeometry ShapeGeometry::RoundedRect(Vector2 size, float cornerRadius) {
  ShapeGeometry g;
  g.kind = ShapeKind::RoundedRect;
  g.size = size;
  g.cornerRadius = cornerRadius;
  return g;
}

ShapeGeometry ShapeGeometry::Box(Vector2 size) {
  ShapeGeometry g;
  g.kind = ShapeKind::Box;
  g.size = size;
  return g;
}

ScreenShape ShapeGeometry::Project(const Matrix4x4& localToWorld, const OrthoCamera& camera) const {
  ScreenAffine t = MakeAffine(localToWorld, camera);
  switch (kind) {
    case ShapeKind::Polygon: {
      ScreenShape shape;
      shape.kind = ScreenShape::Kind::Polygon;
      for (const auto& piece : pieces) {
        std::vector<PointF> points;
        points.reserve(piece.size());
        for (Vector2 p : piece) points.push_back(t.Apply(p.x, p.y));
        shape.contours.push_back(std::move(points));
      }
      return shape;
    }
    case ShapeKind::Circle:
    case ShapeKind::Ring: {
      bool ring = kind == ShapeKind::Ring;
      // The flip of y does not disturb this test, since a mirror keeps a circle round. The local
      // origin is the centre, so its image and one column length are enough.
      if (t.IsSimilarity()) {
        float scale = t.ColumnLength(0);
        PointF center = t.Apply(0.0f, 0.0f);
        return ring ? ScreenShape::Ring(center, radius * scale, innerRadius * scale)
                    : ScreenShape::Circle(center, radius * scale);
      }
      ScreenShape shape;
      shape.kind = ScreenShape::Kind::Polygon;
      shape.contours.push_back(EllipsePoints(t, radius, false));
      // The inner outline runs the other way, so the non-zero rule leaves it empty.
      if (ring && innerRadius > 0.0f) shape.contours.push_back(EllipsePoints(t, innerRadius, true));
      return shape;
    }
    case ShapeKind::RoundedRect:
    case ShapeKind::Box: {
      // Box ignores whatever cornerRadius holds, which lets it stay an exact rectangle under
      // unequal scaling too.
      float corner = kind == ShapeKind::Box ? 0.0f : cornerRadius;
      // Upright: no rotation and no mirror (screen y points down, so d < 0).
      if (t.IsAxisAligned() && t.a > 0.0f && t.d < 0.0f && (corner <= 0.0f || t.IsSimilarity())) {
        // The size is scaled about the mapped centre: 2 × 1 units at 100 pixels per unit, centred
        // on (270, 480), gives a 200 × 100 rectangle at (170, 430). Negating d makes the height
        // positive.
        float w = std::fabs(size.x) * t.a, h = std::fabs(size.y) * -t.d;
        PointF center = t.Apply(0.0f, 0.0f);
        return ScreenShape::RoundedRect(RectF{center.x - w * 0.5f, center.y - h * 0.5f, w, h}, corner * t.a);
      }
      // Turned, sheared or mirrored rectangles come here, as do round corners under unequal
      // scaling; a corner of 0 gives just four points.
      return ScreenShape::Polygon(RoundedRectPoints(t, size.x, size.y, corner));
    }
  }
  return ScreenShape{};
}

}  // namespace Kiln
