/*
 * Describes a rectangle as one four-corner piece around the local origin; a 2 x 1 size gives
 * corners at ±1 and ±0.5.
 */
#include "Engine/Physics/BoxCollider2D.h"

#include <cmath>

namespace Kiln {

void BoxCollider2D::SetSize(Vector2 value) {
  size = {std::fabs(value.x), std::fabs(value.y)};
  ShapeChanged();
}

void BoxCollider2D::CollectPieces(std::vector<Piece>& out) const {
  float hx = 0.5f * size.x, hy = 0.5f * size.y;
  Piece piece;
  piece.points = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  out.push_back(std::move(piece));
}

}  // namespace Kiln
