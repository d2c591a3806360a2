#include "Game/PlanksSkinData.h"

#include <cassert>

namespace Velmora {

const PlankData* PlanksSkinData::GetPlankData(PlankType type) const {
  for (const PlankData& entry : planks) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

Kiln::Color PlanksSkinData::GetLayerColor(int layer) const {
  assert(!layerColors.empty() && "the skin's layer colour list must not be empty");
  if (layerColors.empty()) return Kiln::Color{};
  const int count = static_cast<int>(layerColors.size());
  const int index = ((layer % count) + count) % count;
  return layerColors[static_cast<size_t>(index)];
}

}  // namespace Velmora
