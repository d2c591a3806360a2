#pragma once
// Turns outlines into convex pieces the physics engine can simulate (at most MaxPieceVertices corners each).
//
// Decompose takes a simple polygon (any winding, no self-crossing) and ear-clips it into triangles, then
// merges neighbouring pieces across their shared diagonal while the result stays convex and small enough.
// Why ear clipping plus merging: outlines of planks have a few dozen corners at most, so the quadratic cost
// is irrelevant, the method has no special cases for holes or collinear runs, and merging brings the piece
// count close to the optimum for the shapes the game uses. Results depend only on the input, never on
// addresses or hash order.
//
// All functions are pure. Units are whatever the caller uses (collider-local world units).

#include <string>
#include <vector>

#include "Engine/Vector.h"

namespace Kiln {

class PolygonDecomposer {
 public:
  // Corners of one convex piece at most (Box2D's b2_maxPolygonVertices).
  static constexpr int MaxPieceVertices = 8;

  // Splits a simple polygon into convex pieces (counter-clockwise, at most MaxPieceVertices corners).
  // Returns false with a readable reason in error when the outline has fewer than three distinct corners,
  // no area, or crosses itself.
  static bool Decompose(const std::vector<Vector2>& outline, std::vector<std::vector<Vector2>>& pieces,
                        std::string& error);
  // The convex hull of points, counter-clockwise, with corners closer than weldDistance merged and collinear
  // corners dropped. Fewer than three points means the points have no area.
  static std::vector<Vector2> ConvexHull(const std::vector<Vector2>& points, float weldDistance);
  // Splits a convex counter-clockwise polygon with too many corners into fan pieces of at most
  // MaxPieceVertices corners that share its first corner; smaller polygons come back unchanged.
  static std::vector<std::vector<Vector2>> SplitConvex(const std::vector<Vector2>& convex);
  // Twice the signed area (positive for counter-clockwise).
  static float SignedArea2(const std::vector<Vector2>& polygon);
};

}  // namespace Kiln
