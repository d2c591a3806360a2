/*
 * Describes a circle as one piece with an unscaled radius; the base class applies offset and scale
 * when building shapes.
 */
#include "Engine/Physics/CircleCollider2D.h"

#include <cmath>

namespace Kiln {

void CircleCollider2D::SetRadius(float value) {
  radius = std::fabs(value);
  ShapeChanged();
}

void CircleCollider2D::CollectPieces(std::vector<Piece>& out) const {
  Piece piece;
  piece.circle = true;
  piece.radius = radius;
  out.push_back(std::move(piece));
}

}  // namespace Kiln
