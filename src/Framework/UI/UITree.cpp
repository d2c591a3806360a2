/*
 * Answers questions about a UI object by walking up its parents, and visits the objects of one
 * canvas layer from the top down. The upward walks start at the object itself; those for alpha,
 * raycasts, interaction and clipping go past canvases with their own sorting. The downward walk
 * stops at such canvases, so each has to be visited as a layer root of its own.
 */
#include "Framework/UI/UITree.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/RectMask.h"
#include "Framework/UI/RectTransform.h"

namespace Brindle {

namespace {

// Visits a parent before its children and skips whole branches that are inactive or belong to
// another layer. The layer root is exempt from the canvas check, as its own overrideSorting would
// end the walk at once; whether its canvas is enabled is left to the caller.
void Visit(Kiln::GameObject& object, bool isLayerRoot, const std::function<void(Kiln::GameObject&)>& visit) {
  if (!object.ActiveInHierarchy()) return;
  if (!isLayerRoot) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
      if (!canvas->Enabled() || canvas->overrideSorting) return;
    }
  }
  visit(object);
  // Copy: a visitor may not change the tree, but a click handler reached later might.
  const auto children = object.GetTransform().Children();
  for (Kiln::Transform* child : children) Visit(child->GetGameObject(), false, visit);
}

}  // namespace

Canvas* UITree::OwningCanvas(const Kiln::GameObject& object) {
  for (const Kiln::Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    if (auto* canvas = t->GetGameObject().GetComponent<Canvas>()) return canvas;
  }
  return nullptr;
}

float UITree::InheritedAlpha(const Kiln::GameObject& object) {
  float alpha = 1.0f;
  for (const Kiln::Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>()) {
      // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
      if (group->Enabled()) alpha *= group->Alpha();
    }
  }
  return alpha;
}

bool UITree::BlocksRaycasts(const Kiln::GameObject& object) {
  for (const Kiln::Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>()) {
      // One enabled group that refuses is enough; a group nearer the object can't allow it again.
      if (group->Enabled() && !group->blocksRaycasts) return false;
    }
  }
  return true;
}

bool UITree::Interactable(const Kiln::GameObject& object) {
  for (const Kiln::Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>()) {
      if (group->Enabled() && !group->interactable) return false;
    }
  }
  return true;
}

bool UITree::ClipRect(const Kiln::GameObject& object, Kiln::RectF& clip) {
  bool clipped = false;
  for (const Kiln::Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    const Kiln::GameObject& owner = t->GetGameObject();
    const RectMask* mask = owner.GetComponent<RectMask>();
    if (mask == nullptr || !mask->Enabled()) continue;
    const auto* rect = owner.GetComponent<RectTransform>();
    if (rect == nullptr) continue;
    // The first mask found replaces whatever the caller passed in, and later ones narrow it. When
    // the result is false, clip is left untouched.
    clip = clipped ? Intersect(clip, rect->ScreenRect()) : rect->ScreenRect();
    clipped = true;
  }
  return clipped;
}

Kiln::RectF UITree::Intersect(const Kiln::RectF& a, const Kiln::RectF& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
  // Rectangles that don't overlap give size zero, not a negative one: spans 0 to 10 and 20 to 30
  // give x0 20, x1 10 and width 0.
  return Kiln::RectF{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void UITree::ForEachInLayer(Kiln::GameObject& layerRoot, const std::function<void(Kiln::GameObject&)>& visit) {
  Visit(layerRoot, true, visit);
}

}  // namespace Brindle
