/*
 * Cuts outlines into convex lists of corner indices and turns those into corner positions.
 * Decompose runs its steps in a fixed order: Clean, SelfCrossing, the area test with its winding
 * flip, Triangulate and repeated TryMerge, each relying on what the earlier ones established. One
 * tolerance, computed from the raw outline, is handed to these steps. ConvexHull and SplitConvex
 * stand apart from that path.
 */
#include "Engine/Physics/PolygonDecomposer.h"

#include <algorithm>
#include <cmath>

namespace Kiln {
namespace {

// Twice the signed area of triangle o, a, b: positive when the path turns left at a, zero when the
// three are in line. For (0,0), (1,0), (0,1) it is 1.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Tolerance for "collinear" and "on the edge", relative to the outline's size.
float Tolerance(const std::vector<Vector2>& points) {
  float extent = 0.0f;
  for (Vector2 p : points) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
  return std::max(extent, 1.0f) * 1e-6f;
}

// Drops repeated corners (also across the wrap) and corners on a straight run.
std::vector<Vector2> Clean(const std::vector<Vector2>& outline, float eps) {
  std::vector<Vector2> pts;
  for (Vector2 p : outline) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (pts.empty() || Vector2::Distance(pts.back(), p) > eps) pts.push_back(p);
  }
  while (pts.size() > 1 && Vector2::Distance(pts.front(), pts.back()) <= eps) pts.pop_back();
  bool removed = true;
  while (removed && pts.size() >= 3) {
    removed = false;
    for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
      Vector2 prev = pts[(i + pts.size() - 1) % pts.size()];
      Vector2 next = pts[(i + 1) % pts.size()];
      float len = Vector2::Distance(prev, next);
      // The cross product equals the distance from prev to next times the corner's distance from
      // that line, so with a length of 10 a corner within eps of the line is dropped.
      if (std::fabs(Cross(prev, pts[i], next)) <= eps * std::max(len, 1.0f)) {
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        // Erasing a corner gives its neighbours new neighbours, so the scan starts over until a
        // full pass removes nothing.
        break;
      }
    }
  }
  return pts;
}

bool SegmentsCross(Vector2 a, Vector2 b, Vector2 c, Vector2 d, float eps) {
  float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  if (((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps)))
    return true;
  // A corner lying on a non-adjacent edge also makes the outline non-simple.
  auto onSegment = [eps](Vector2 p, Vector2 q, Vector2 r) {
    return std::fabs(Cross(p, q, r)) <= eps && std::min(p.x, q.x) - eps <= r.x && r.x <= std::max(p.x, q.x) + eps &&
           std::min(p.y, q.y) - eps <= r.y && r.y <= std::max(p.y, q.y) + eps;
  };
  return onSegment(c, d, a) || onSegment(c, d, b) || onSegment(a, b, c) || onSegment(a, b, d);
}

bool SelfCrossing(const std::vector<Vector2>& pts, float eps) {
  size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a corner
      if (SegmentsCross(pts[i], pts[(i + 1) % n], pts[j], pts[(j + 1) % n], eps)) return true;
    }
  }
  return false;
}

bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c, float eps) {
  // Points on the border count as inside, so a corner touching a candidate ear blocks it. Expects
  // a, b, c counter-clockwise.
  return Cross(a, b, p) >= -eps && Cross(b, c, p) >= -eps && Cross(c, a, p) >= -eps;
}

// Ear clipping of a counter-clockwise simple polygon; triangles as index triples.
bool Triangulate(const std::vector<Vector2>& pts, float eps, std::vector<std::vector<int>>& triangles) {
  std::vector<int> ring(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) ring[i] = static_cast<int>(i);
  while (ring.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < ring.size(); ++i) {
      int a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i], c = ring[(i + 1) % ring.size()];
      if (Cross(pts[a], pts[b], pts[c]) <= eps) continue;  // reflex or flat corner
      bool blocked = false;
      for (int k : ring) {
        if (k == a || k == b || k == c) continue;
        if (InTriangle(pts[k], pts[a], pts[b], pts[c], eps)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      triangles.push_back({a, b, c});
      // In a square 0, 1, 2, 3 the first ear is 3, 0, 1, which leaves the ring 1, 2, 3 as the last
      // triangle.
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    // Without this exit a ring in which no corner qualifies would loop forever.
    if (!clipped) return false;
  }
  triangles.push_back(ring);
  return true;
}

// Corners that are flat within eps pass too, so a merge may leave a straight run.
bool ConvexAt(const std::vector<Vector2>& pts, const std::vector<int>& poly, size_t i, float eps) {
  size_t n = poly.size();
  return Cross(pts[poly[(i + n - 1) % n]], pts[poly[i]], pts[poly[(i + 1) % n]]) > -eps;
}

// Merges p and q across the edge u->v of p (v->u of q) when the result is convex and small enough.
bool TryMerge(const std::vector<Vector2>& pts, const std::vector<int>& p, const std::vector<int>& q, float eps,
              std::vector<int>& merged) {
  // The two shared corners count once: two triangles make 3 + 3 - 2 = 4 corners.
  if (p.size() + q.size() - 2 > static_cast<size_t>(PolygonDecomposer::MaxPieceVertices)) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    int u = p[i], v = p[(i + 1) % p.size()];
    for (size_t j = 0; j < q.size(); ++j) {
      if (q[j] != v || q[(j + 1) % q.size()] != u) continue;
      merged.clear();
      // p from v round to u, then q's corners strictly between u and v.
      for (size_t k = 0; k < p.size(); ++k) merged.push_back(p[(i + 1 + k) % p.size()]);
      // For p = 3, 0, 1 and q = 1, 2, 3 the shared edge is 1 to 3; the loop above yields 3, 0, 1
      // and this one adds 2.
      for (size_t k = 2; k < q.size(); ++k) merged.push_back(q[(j + k) % q.size()]);
      for (size_t k = 0; k < merged.size(); ++k) {
        if (!ConvexAt(pts, merged, k, eps)) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// Shoelace sum over the edges, including the closing one; a unit square gives 2 counter-clockwise
// and -2 clockwise.
float PolygonDecomposer::SignedArea2(const std::vector<Vector2>& polygon) {
  float area = 0.0f;
  for (size_t i = 0, n = polygon.size(); i < n; ++i) {
    Vector2 a = polygon[i], b = polygon[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  return area;
}

bool PolygonDecomposer::Decompose(const std::vector<Vector2>& outline, std::vector<std::vector<Vector2>>& pieces,
                                  std::string& error) {
  auto fail = [&error](const char* text) {
    error = text;
    return false;
  };
  float eps = Tolerance(outline);
  std::vector<Vector2> pts = Clean(outline, eps);
  if (pts.size() < 3) return fail("a polygon outline needs at least 3 distinct corners");
  if (SelfCrossing(pts, eps)) return fail("the polygon outline crosses itself");
  float area2 = SignedArea2(pts);
  if (std::fabs(area2) <= eps) return fail("the polygon outline has no area");
  // Triangulate accepts only left turns as ears, so a clockwise outline has to be reversed first.
  if (area2 < 0.0f) std::reverse(pts.begin(), pts.end());

  std::vector<std::vector<int>> polys;
  if (!Triangulate(pts, eps, polys)) return fail("the polygon outline could not be split into triangles");
  std::vector<int> merged;
  // Each merge removes one piece, which bounds the loop, and the search restarts because the grown
  // piece may now fit with others. Since b is greater than a, erasing b leaves index a valid.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t a = 0; a < polys.size() && !changed; ++a) {
      for (size_t b = a + 1; b < polys.size() && !changed; ++b) {
        if (TryMerge(pts, polys[a], polys[b], eps, merged)) {
          polys[a] = merged;
          polys.erase(polys.begin() + static_cast<std::ptrdiff_t>(b));
          changed = true;
        }
      }
    }
  }
  std::vector<std::vector<Vector2>> result;
  for (const auto& poly : polys) {
    std::vector<Vector2> piece;
    for (int index : poly) piece.push_back(pts[index]);
    result.push_back(std::move(piece));
  }
  // Appends, so earlier content of pieces stays; the failing paths return before this point with
  // pieces untouched.
  pieces.insert(pieces.end(), result.begin(), result.end());
  return true;
}

std::vector<Vector2> PolygonDecomposer::ConvexHull(const std::vector<Vector2>& points, float weldDistance) {
  std::vector<Vector2> pts;
  for (Vector2 p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    bool near = std::any_of(pts.begin(), pts.end(), [&](Vector2 q) { return Vector2::Distance(p, q) < weldDistance; });
    if (!near) pts.push_back(p);
  }
  if (pts.size() < 3) return pts;
  std::sort(pts.begin(), pts.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Andrew's monotone chain; strict turns only, so collinear corners are dropped.
  std::vector<Vector2> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  // Walks back to build the upper chain, and lower stops the popping from eating into the finished
  // lower chain. The rightmost point is already in the hull, so the walk begins one before it.
  for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  // The upper chain ends on the starting point again, so the repeat is cut off. Points all on one
  // line come out as two.
  hull.resize(k > 0 ? k - 1 : 0);
  return hull;
}

std::vector<std::vector<Vector2>> PolygonDecomposer::SplitConvex(const std::vector<Vector2>& convex) {
  std::vector<std::vector<Vector2>> pieces;
  if (convex.size() <= static_cast<size_t>(MaxPieceVertices)) {
    pieces.push_back(convex);
    return pieces;
  }
  // Fans from corner 0: each piece takes the next run of corners and shares its last edge with the next.
  size_t start = 1;
  while (start + 1 < convex.size()) {
    // With 10 corners the first piece is 0 to 7 and the second is 0, 7, 8, 9.
    size_t end = std::min(start + MaxPieceVertices - 2, convex.size() - 1);
    std::vector<Vector2> piece{convex[0]};
    for (size_t i = start; i <= end; ++i) piece.push_back(convex[i]);
    pieces.push_back(std::move(piece));
    start = end;
  }
  return pieces;
}

}  // namespace Kiln
