#include "Engine/Render/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Render/OrthoCamera.h"

namespace Kiln {
namespace {

// Local (x, y) → screen pixels: the 2D part of the world matrix followed by the camera.
struct ScreenAffine {
  float a, b, c, d, tx, ty;  // screen = [a b; c d] * local + (tx, ty)

  PointF Apply(float x, float y) const { return PointF{a * x + b * y + tx, c * x + d * y + ty}; }
  float ColumnLength(int column) const {
    return column == 0 ? std::sqrt(a * a + c * c) : std::sqrt(b * b + d * d);
  }
  // Uniform scale with rotation (a circle stays a circle).
  bool IsSimilarity() const {
    float l0 = ColumnLength(0), l1 = ColumnLength(1);
    float tolerance = 1e-4f * std::max(l0, l1);
    return std::fabs(l0 - l1) <= tolerance && std::fabs(a * b + c * d) <= tolerance * std::max(l0, l1);
  }
  // No rotation, no mirror (a rectangle stays axis-aligned on screen; screen y points down, so d < 0).
  bool IsUpright() const {
    float tolerance = 1e-5f * std::max(std::fabs(a), std::fabs(d));
    return std::fabs(b) <= tolerance && std::fabs(c) <= tolerance && a > 0.0f && d < 0.0f;
  }
};

ScreenAffine MakeAffine(const Matrix4x4& w, const OrthoCamera& camera) {
  float ppu = camera.PixelsPerUnit();
  Vector2 cam = camera.Position();
  float halfW = camera.ViewportWidth() * 0.5f, halfH = camera.ViewportHeight() * 0.5f;
  // Screen y grows downwards, world y upwards.
  return ScreenAffine{w.m[0][0] * ppu,  w.m[0][1] * ppu,  -w.m[1][0] * ppu, -w.m[1][1] * ppu,
                      (w.m[0][3] - cam.x) * ppu + halfW, halfH - (w.m[1][3] - cam.y) * ppu};
}

int SegmentsFor(float radiusPixels) {
  return std::clamp(static_cast<int>(std::ceil(radiusPixels * 0.75f)), 16, 96);
}

std::vector<PointF> EllipsePoints(const ScreenAffine& t, float radius, bool reverse) {
  float screenRadius = radius * std::max(t.ColumnLength(0), t.ColumnLength(1));
  int n = SegmentsFor(screenRadius);
  std::vector<PointF> points;
  points.reserve(n);
  for (int i = 0; i < n; ++i) {
    int k = reverse ? n - i : i;
    float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
    points.push_back(t.Apply(radius * std::cos(angle), radius * std::sin(angle)));
  }
  return points;
}

std::vector<PointF> RoundedRectPoints(const ScreenAffine& t, Vector2 size, float radius) {
  float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(hx, hy));
  std::vector<PointF> points;
  if (radius <= 0.0f) {
    points = {t.Apply(-hx, -hy), t.Apply(hx, -hy), t.Apply(hx, hy), t.Apply(-hx, hy)};
    return points;
  }
  int perCorner = std::max(2, SegmentsFor(radius * std::max(t.ColumnLength(0), t.ColumnLength(1))) / 4);
  const float cx[4] = {hx - radius, -hx + radius, -hx + radius, hx - radius};
  const float cy[4] = {hy - radius, hy - radius, -hy + radius, -hy + radius};
  for (int corner = 0; corner < 4; ++corner) {
    for (int i = 0; i <= perCorner; ++i) {
      float angle = (static_cast<float>(corner) + static_cast<float>(i) / perCorner) * std::numbers::pi_v<float> * 0.5f;
      points.push_back(t.Apply(cx[corner] + radius * std::cos(angle), cy[corner] + radius * std::sin(angle)));
    }
  }
  return points;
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
      float corner = kind == ShapeKind::Box ? 0.0f : cornerRadius;
      if (t.IsUpright() && (corner <= 0.0f || t.IsSimilarity())) {
        float w = std::fabs(size.x) * t.a, h = std::fabs(size.y) * -t.d;
        PointF center = t.Apply(0.0f, 0.0f);
        return ScreenShape::RoundedRect(RectF{center.x - w * 0.5f, center.y - h * 0.5f, w, h}, corner * t.a);
      }
      return ScreenShape::Polygon(RoundedRectPoints(t, size, corner));
    }
  }
  return ScreenShape{};
}

}  // namespace Kiln
