#include "Engine/Render/WorldRenderer.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"

namespace Kiln {
namespace {

std::vector<WorldRenderer*>& RendererList() {
  static std::vector<WorldRenderer*> renderers;
  return renderers;
}

uint64_t nextEnableSequence = 1;

}  // namespace

float WorldRenderer::Depth() const { return GetTransform().LocalToWorldMatrix().Translation().z; }

const std::vector<WorldRenderer*>& WorldRenderer::EnabledRenderers() { return RendererList(); }

std::vector<WorldRenderer*> WorldRenderer::SortedForDrawing() {
  struct Keyed {
    WorldRenderer* renderer;
    float depth;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(RendererList().size());
  for (WorldRenderer* r : RendererList()) keyed.push_back(Keyed{r, r->Depth()});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& l, const Keyed& r) {
    if (l.renderer->sortingOrder != r.renderer->sortingOrder) return l.renderer->sortingOrder < r.renderer->sortingOrder;
    if (l.depth != r.depth) return l.depth > r.depth;  // farther first
    return l.renderer->enableSequence < r.renderer->enableSequence;
  });
  std::vector<WorldRenderer*> sorted;
  sorted.reserve(keyed.size());
  for (const Keyed& k : keyed) sorted.push_back(k.renderer);
  return sorted;
}

void WorldRenderer::OnEnable() {
  enableSequence = nextEnableSequence++;
  auto& list = RendererList();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void WorldRenderer::OnDisable() {
  auto& list = RendererList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

MaskMode WorldRenderer::ModeForMasks() const {
  switch (maskInteraction) {
    case SpriteMaskInteraction::VisibleInsideMask:
      return MaskMode::KeepInside;
    case SpriteMaskInteraction::VisibleOutsideMask:
      return MaskMode::CutOut;
    case SpriteMaskInteraction::None:
      break;
  }
  return MaskMode::None;
}

}  // namespace Kiln
