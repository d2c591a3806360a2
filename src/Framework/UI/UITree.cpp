#include "Framework/UI/UITree.h"

#include "Engine/GameObject.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasGroup.h"

namespace Brindle {

namespace {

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
      if (group->Enabled()) alpha *= group->Alpha();
    }
  }
  return alpha;
}

bool UITree::BlocksRaycasts(const Kiln::GameObject& object) {
  for (const Kiln::Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>()) {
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

void UITree::ForEachInLayer(Kiln::GameObject& layerRoot, const std::function<void(Kiln::GameObject&)>& visit) {
  Visit(layerRoot, true, visit);
}

}  // namespace Brindle
