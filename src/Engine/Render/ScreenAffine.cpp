/*
 * Builds, combines and classifies 2D affine maps, and traces circles and rounded rectangles
 * through them as outline points. IsSimilarity and IsAxisAligned tell a caller whether a shape can
 * keep its exact form under a map; where it can't, EllipsePoints and RoundedRectPoints supply a
 * polygon whose fineness CircleSegmentsFor picks from the size on screen. Nothing here keeps
 * state.
 */
#include "Engine/Render/ScreenAffine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kiln {

// The offset is the pivot minus the turned pivot, which holds the pivot still: 90 degrees about
// (10, 0) gives tx 10 and ty -10, so (20, 0) lands on (10, 10), below the pivot.
ScreenAffine ScreenAffine::Rotation(float degrees, PointF pivot) {
  const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
  const float cs = std::cos(radians), sn = std::sin(radians);
  // With y down, (cos, sin) on the x axis is a clockwise turn on screen.
  return ScreenAffine{cs, -sn, sn, cs, pivot.x - cs * pivot.x + sn * pivot.y, pivot.y - sn * pivot.x - cs * pivot.y};
}

ScreenAffine ScreenAffine::Then(const ScreenAffine& n) const {
  return ScreenAffine{n.a * a + n.b * c,        n.a * b + n.b * d,        n.c * a + n.d * c,
                      n.c * b + n.d * d,        n.a * tx + n.b * ty + n.tx, n.c * tx + n.d * ty + n.ty};
}

ScreenAffine ScreenAffine::Inverse() const {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return ScreenAffine{};
  const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return ScreenAffine{ia, ib, ic, id, -(ia * tx + ib * ty), -(ic * tx + id * ty)};
}

float ScreenAffine::ColumnLength(int column) const {
  return column == 0 ? std::sqrt(a * a + c * c) : std::sqrt(b * b + d * d);
}

bool ScreenAffine::IsSimilarity() const {
  const float l0 = ColumnLength(0), l1 = ColumnLength(1);
  const float tolerance = 1e-4f * std::max(l0, l1);
  // The columns must be equally long and perpendicular. Their dot product grows with the square of
  // the scale, hence the second factor on its tolerance. Mirrors pass too.
  return std::fabs(l0 - l1) <= tolerance && std::fabs(a * b + c * d) <= tolerance * std::max(l0, l1);
}

// A quarter turn fails this test although it keeps rectangles upright, because its scale sits in b
// and c.
bool ScreenAffine::IsAxisAligned() const {
  const float tolerance = 1e-5f * std::max(std::fabs(a), std::fabs(d));
  return std::fabs(b) <= tolerance && std::fabs(c) <= tolerance;
}

bool ScreenAffine::IsIdentity() const {
  return IsAxisAligned() && std::fabs(a - 1.0f) < 1e-6f && std::fabs(d - 1.0f) < 1e-6f && std::fabs(tx) < 1e-4f &&
         std::fabs(ty) < 1e-4f;
}

int CircleSegmentsFor(float radiusPixels) {
  // Sides short enough that the outline strays less than a twentieth of a pixel from the true circle (the
  // anti-aliased edge shows any larger facet), a multiple of 4 so each quarter of a rounded corner gets the
  // same share.
  constexpr float TolerancePixels = 0.05f;
  if (!(radiusPixels > TolerancePixels * 2.0f)) return 16;
  // A side spanning twice this angle bulges from its chord by exactly the tolerance. Radius 20
  // gives about 0.0707, so 45 sides, rounded up to 48.
  const float step = std::acos(1.0f - TolerancePixels / radiusPixels);
  const int sides = PixelCoordinate(std::ceil(std::numbers::pi_v<float> / step));
  return std::clamp((sides + 3) / 4 * 4, 16, 2048);
}

std::vector<PointF> EllipsePoints(const ScreenAffine& t, float radius, bool reverse) {
  const float screenRadius = radius * std::max(t.ColumnLength(0), t.ColumnLength(1));
  const int n = CircleSegmentsFor(screenRadius);
  std::vector<PointF> points;
  points.reserve(n);
  for (int i = 0; i < n; ++i) {
    // Both directions start at angle 0, and the last point does not repeat the first.
    const int k = reverse ? n - i : i;
    const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
    points.push_back(t.Apply(radius * std::cos(angle), radius * std::sin(angle)));
  }
  return points;
}

std::vector<PointF> RoundedRectPoints(const ScreenAffine& t, float width, float height, float radius) {
  const float hx = std::fabs(width) * 0.5f, hy = std::fabs(height) * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(hx, hy));
  if (radius <= 0.0f) return {t.Apply(-hx, -hy), t.Apply(hx, -hy), t.Apply(hx, hy), t.Apply(-hx, hy)};
  std::vector<PointF> points;
  const int perCorner = std::max(2, CircleSegmentsFor(radius * std::max(t.ColumnLength(0), t.ColumnLength(1))) / 4);
  const float cx[4] = {hx - radius, -hx + radius, -hx + radius, hx - radius};
  const float cy[4] = {hy - radius, hy - radius, -hy + radius, -hy + radius};
  for (int corner = 0; corner < 4; ++corner) {
    // Both ends of each quarter arc are emitted, so the straight sides are simply the gaps between
    // one corner's last point and the next corner's first. Corners run bottom right, bottom left,
    // top left, top right in local space.
    for (int i = 0; i <= perCorner; ++i) {
      const float angle =
          (static_cast<float>(corner) + static_cast<float>(i) / perCorner) * std::numbers::pi_v<float> * 0.5f;
      points.push_back(t.Apply(cx[corner] + radius * std::cos(angle), cy[corner] + radius * std::sin(angle)));
    }
  }
  return points;
}

}  // namespace Kiln
