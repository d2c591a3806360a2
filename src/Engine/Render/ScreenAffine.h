#pragma once
// A 2D affine map into screen pixels (origin top-left, y down): how sprites reach the screen from their
// local space, and the rotation the renderer applies to UI and text drawing. Plain value; any thread.

#include <vector>

#include "Engine/Render/RenderTypes.h"

namespace Kiln {

struct ScreenAffine {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;  // out = [a b; c d] * p + (tx, ty)

  // A turn by degrees about pivot; positive degrees turn clockwise as seen on screen.
  static ScreenAffine Rotation(float degrees, PointF pivot);

  PointF Apply(float x, float y) const { return PointF{a * x + b * y + tx, c * x + d * y + ty}; }
  PointF Apply(PointF p) const { return Apply(p.x, p.y); }
  // This map followed by next.
  ScreenAffine Then(const ScreenAffine& next) const;
  // The map that undoes this one (the identity when this one is singular).
  ScreenAffine Inverse() const;
  // Length of the image of the x (column 0) or y (column 1) unit vector.
  float ColumnLength(int column) const;
  // Uniform scale with rotation (a circle stays a circle).
  bool IsSimilarity() const;
  // No rotation or shear: an axis-aligned rectangle stays one (mirrors allowed).
  bool IsAxisAligned() const;
  // The identity, within float noise.
  bool IsIdentity() const;
};

// Segments for a full circle of this radius in pixels: fine enough that no facet shows (a multiple of 4).
int CircleSegmentsFor(float radiusPixels);
// An ellipse outline: the circle of radius around the local origin through t; reverse runs it the other way.
std::vector<PointF> EllipsePoints(const ScreenAffine& t, float radius, bool reverse);
// A rounded rectangle outline: size centred on the local origin with corner radius, through t.
std::vector<PointF> RoundedRectPoints(const ScreenAffine& t, float width, float height, float radius);

}  // namespace Kiln
