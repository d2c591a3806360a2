#pragma once
// A polygon collider: one collider made of several convex pieces, so that a concave outline (an L-shaped or
// curved plank) is one collider for ignoring, queries and triggers. Give it the convex pieces directly
// (SetPieces) or a simple outline to decompose (SetPath). A piece with more corners than the physics engine
// takes is split into fans; a piece that has no area after scaling is left out with a warning.
// Empty until a shape is set. Main thread only.

#include <string>
#include <vector>

#include "Engine/Physics/Collider2D.h"

namespace Kiln {

class PolygonCollider2D final : public Collider2D {
 public:
  PolygonCollider2D() = default;
  // Sets the convex pieces (each taken as the convex hull of its corners), in the object's local space.
  void SetPieces(std::vector<std::vector<Vector2>> pieces);
  // Sets a simple polygon outline (any winding) and splits it into convex pieces. On failure the collider
  // keeps its previous shape and error gets the reason.
  bool SetPath(const std::vector<Vector2>& outline, std::string& error);
  // The convex pieces in use, in the object's local space.
  const std::vector<std::vector<Vector2>>& Pieces() const { return pieces; }

 protected:
  void CollectPieces(std::vector<Piece>& out) const override;

 private:
  std::vector<std::vector<Vector2>> pieces;
};

}  // namespace Kiln
