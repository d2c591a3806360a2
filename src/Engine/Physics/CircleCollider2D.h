#pragma once
// A circle collider. Its world radius is Radius() times the larger of the object's |x| and |y| world scale.
// Main thread only.

#include "Engine/Physics/Collider2D.h"

namespace Kiln {

class CircleCollider2D final : public Collider2D {
 public:
  CircleCollider2D() = default;
  // Radius in the object's local space; default 0.5.
  float Radius() const { return radius; }
  // Sets the radius (negative values are taken by magnitude).
  void SetRadius(float value);

 protected:
  void CollectPieces(std::vector<Piece>& out) const override;

 private:
  float radius = 0.5f;
};

}  // namespace Kiln
