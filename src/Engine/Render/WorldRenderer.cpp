/*
 * Keeps the list of enabled renderers and derives the drawing order from it. Enabling appends a
 * renderer and stamps it with a sequence number, and disabling or destruction removes it through
 * its stored slot. Sorting works on a copy, so the shared list stays unordered.
 */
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
  // Depth is read once per renderer, so the comparisons don't recompute the world position.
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
  // A repeated enable takes a new number too, which moves the renderer behind its equals in
  // sorting order and depth, but it is not listed twice.
  enableSequence = nextEnableSequence++;
  if (listSlot != NotListed) return;
  auto& list = RendererList();
  listSlot = list.size();
  list.push_back(this);
}

void WorldRenderer::OnDisable() { Unlist(); }

// A renderer freed without OnDisable (engine teardown) must not stay listed either.
WorldRenderer::~WorldRenderer() { Unlist(); }

// With A, B, C listed, removing A puts C in slot 0 and leaves C, B. When this renderer is itself
// the last, the swap changes nothing, which is why its own slot is cleared only at the end. A
// second call returns at once, so the destructor may follow OnDisable.
void WorldRenderer::Unlist() {
  if (listSlot == NotListed) return;
  // The last renderer takes this one's place: drawing order comes from the sort, not from the list.
  auto& list = RendererList();
  WorldRenderer* last = list.back();
  list[listSlot] = last;
  last->listSlot = listSlot;
  list.pop_back();
  listSlot = NotListed;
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
