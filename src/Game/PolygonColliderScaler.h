#pragma once
// An authoring helper for plank templates, not used while playing: it remembers a polygon collider's pieces
// and writes them back scaled by scaleFactor, so a template's outline can be grown or shrunk as a whole.

#include <vector>

#include "Engine/Component.h"
#include "Engine/Vector.h"

namespace Kiln {
class PolygonCollider2D;
}

namespace Velmora {

class PolygonColliderScaler final : public Kiln::Component {
 public:
  // The collider it scales (defaults to the one on the same object).
  Kiln::PolygonCollider2D* polygonCollider = nullptr;

  // Stores the collider's current pieces and resets the factor to 1.
  void SaveState();
  // Sets the factor and writes every saved piece back with each point multiplied by it.
  void SetScaleFactor(float value);
  float ScaleFactor() const { return scaleFactor; }
  // The saved pieces.
  const std::vector<std::vector<Kiln::Vector2>>& Paths() const { return paths; }

  void Awake() override;

 private:
  float scaleFactor = 1.0f;
  std::vector<std::vector<Kiln::Vector2>> paths;
};

}  // namespace Velmora
