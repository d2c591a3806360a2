#pragma once
// A rectangle collider centred on the object's origin plus the offset. Main thread only.

#include "Engine/Physics/Collider2D.h"

namespace Kiln {

class BoxCollider2D final : public Collider2D {
 public:
  BoxCollider2D() = default;
  // Width and height in the object's local (scaled) space; default 1 x 1.
  Vector2 Size() const { return size; }
  // Sets the size (negative values are taken by magnitude).
  void SetSize(Vector2 value);

 protected:
  void CollectPieces(std::vector<Piece>& out) const override;

 private:
  Vector2 size{1.0f, 1.0f};
};

}  // namespace Kiln
