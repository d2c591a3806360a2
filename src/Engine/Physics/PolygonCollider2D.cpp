/*
 * Holds the convex pieces of one collider, given directly or decomposed from an outline, and
 * copies them out whenever its shape is collected.
 */
#include "Engine/Physics/PolygonCollider2D.h"

#include "Engine/Physics/PolygonDecomposer.h"

namespace Kiln {

void PolygonCollider2D::SetPieces(std::vector<std::vector<Vector2>> value) {
  pieces = std::move(value);
  ShapeChanged();
}

bool PolygonCollider2D::SetPath(const std::vector<Vector2>& outline, std::string& error) {
  // A local list, because Decompose appends to its output and a failure must leave the present
  // shape alone.
  std::vector<std::vector<Vector2>> decomposed;
  if (!PolygonDecomposer::Decompose(outline, decomposed, error)) return false;
  SetPieces(std::move(decomposed));
  return true;
}

void PolygonCollider2D::CollectPieces(std::vector<Piece>& out) const {
  for (const auto& points : pieces) {
    Piece piece;
    piece.points = points;
    out.push_back(std::move(piece));
  }
}

}  // namespace Kiln
