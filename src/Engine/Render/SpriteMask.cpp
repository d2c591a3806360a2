#include "Engine/Render/SpriteMask.h"

#include <algorithm>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/WorldRenderer.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

// The enabled masks in the order they were enabled. A mask switched off leaves a blank, squeezed out when the
// list is next read: a board switches hundreds of hole masks on and off at each build.
struct MaskListState {
  std::vector<SpriteMask*> masks;
  size_t blanks = 0;
};

MaskListState& MaskList() {
  static MaskListState state;
  return state;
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
  // With the range (4, 5], order 5 is cut while 4 and 6 are not.
  return order > backSortingOrder && order <= frontSortingOrder;
}

ScreenShape SpriteMask::ProjectedShape(const OrthoCamera& camera) const {
  return shape.Project(GetTransform().LocalToWorldMatrix(), camera);
}

const std::vector<SpriteMask*>& SpriteMask::EnabledMasks() {
  MaskListState& state = MaskList();
  if (state.blanks > 0) {
    std::erase(state.masks, nullptr);
    state.blanks = 0;
    for (size_t i = 0; i < state.masks.size(); ++i) state.masks[i]->listSlot = i;
  }
  return state.masks;
}

void SpriteMask::OnEnable() {
  if (listed) return;
  MaskListState& state = MaskList();
  listed = true;
  listSlot = state.masks.size();
  state.masks.push_back(this);
}

void SpriteMask::OnDisable() {
  if (!listed) return;
  MaskListState& state = MaskList();
  listed = false;
  state.masks[listSlot] = nullptr;
  // Squeezed here too when nothing reads the list (no drawing) and blanks make up most of it.
  if (++state.blanks > 64 && state.blanks * 2 > state.masks.size()) EnabledMasks();
}

}  // namespace Kiln
