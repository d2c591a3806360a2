/*
 * Scales a collider's outline from a saved copy of its pieces, so SaveState must run before
 * SetScaleFactor can change the collider.
 */
#include "Game/PolygonColliderScaler.h"

#include "Engine/GameObject.h"
#include "Engine/Physics/PolygonCollider2D.h"

namespace Velmora {

void PolygonColliderScaler::Awake() {
  if (polygonCollider == nullptr) polygonCollider = GetComponent<Kiln::PolygonCollider2D>();
}

void PolygonColliderScaler::SaveState() {
  if (polygonCollider == nullptr) return;
  paths = polygonCollider->Pieces();
  scaleFactor = 1.0f;
}

void PolygonColliderScaler::SetScaleFactor(float value) {
  scaleFactor = value;
  if (polygonCollider == nullptr || paths.empty()) return;
  // Scaling starts from the saved points, so factors don't accumulate: 2 and then 3 gives 3 times,
  // not 6.
  std::vector<std::vector<Kiln::Vector2>> scaled = paths;
  for (auto& path : scaled) {
    for (Kiln::Vector2& p : path) p = p * value;
  }
  polygonCollider->SetPieces(std::move(scaled));
}

}  // namespace Velmora
