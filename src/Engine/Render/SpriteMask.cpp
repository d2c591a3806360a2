#include "Engine/Render/SpriteMask.h"

#include <algorithm>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/WorldRenderer.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

std::vector<SpriteMask*>& MaskList() {
  static std::vector<SpriteMask*> masks;
  return masks;
}

}  // namespace

void SpriteMask::SetCustomRange(int backExclusive, int frontInclusive) {
  customRange = true;
  backSortingOrder = backExclusive;
  frontSortingOrder = frontInclusive;
}

bool SpriteMask::Affects(const WorldRenderer& renderer) const {
  if (WorldRenderer* only = target.Get()) return only == &renderer;
  if (!customRange) return true;
  int order = renderer.SortingOrder();
  return order > backSortingOrder && order <= frontSortingOrder;
}

ScreenShape SpriteMask::ProjectedShape(const OrthoCamera& camera) const {
  return shape.Project(GetTransform().LocalToWorldMatrix(), camera);
}

const std::vector<SpriteMask*>& SpriteMask::EnabledMasks() { return MaskList(); }

void SpriteMask::OnEnable() {
  auto& list = MaskList();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void SpriteMask::OnDisable() {
  auto& list = MaskList();
  // One entry at most; masks mostly go in the order they came (a board's holes), so the search is short.
  if (auto at = std::find(list.begin(), list.end(), this); at != list.end()) list.erase(at);
}

}  // namespace Kiln
