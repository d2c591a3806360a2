/*
 * Registers canvases as they awake and draws them in layers over the screen. Questions about
 * scale, size and visibility are answered by climbing from canvas to parent canvas, with nothing
 * cached, so changes in the hierarchy or screen size show up at the next call. DrawAll() takes the
 * sorted layers, walks the objects of each one and draws their graphics with the clip, turn, alpha
 * and scale that apply to them.
 */
#include "Framework/UI/Canvas.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/Graphic.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/UITree.h"

namespace Brindle {

namespace {

// Holds plain pointers that it does not own: Awake() adds a canvas and OnDestroy() must remove it,
// or later walks would follow a dangling pointer.
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

Canvas* ParentCanvas(const Canvas& canvas) {
  Kiln::Transform* parent = canvas.GetTransform().Parent();
  return parent != nullptr ? UITree::OwningCanvas(parent->GetGameObject()) : nullptr;
}

}  // namespace

void Canvas::Awake() {
  RectTransform::Ensure(GetGameObject());
  Registry().push_back(this);
}

void Canvas::OnDestroy() { std::erase(Registry(), this); }

bool Canvas::IsRootCanvas() const { return ParentCanvas(*this) == nullptr; }

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  while (Canvas* parent = ParentCanvas(*root)) root = parent;
  return root;
}

float Canvas::ScaleFactor() const {
  const Canvas* root = this;
  while (const Canvas* parent = ParentCanvas(*root)) root = parent;
  // Only the root's scaler is consulted, so one placed on a nested canvas has no effect here.
  const auto* scaler = root->GetComponent<CanvasScaler>();
  if (scaler == nullptr) return 1.0f;
  return scaler->ScaleFactorFor(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
}

Kiln::Vector2 Canvas::Size() const {
  if (IsRootCanvas()) {
    const float scale = ScaleFactor();
    return {Screen::Width() / scale, Screen::Height() / scale};
  }
  const auto* rect = GetComponent<RectTransform>();
  return rect != nullptr ? rect->Size() : Kiln::Vector2{};
}

Kiln::Vector2 Canvas::CanvasToScreen(Kiln::Vector2 canvasPoint) const {
  const float scale = ScaleFactor();
  // Canvas y grows upwards from the bottom edge and screen y downwards from the top, hence the
  // flip. At scale 2 on a screen 1000 pixels high, canvas point (100, 50) becomes (200, 900).
  return {canvasPoint.x * scale, static_cast<float>(Screen::Height()) - canvasPoint.y * scale};
}

Kiln::Vector2 Canvas::ScreenToCanvas(Kiln::Vector2 screenPoint) const {
  const float scale = ScaleFactor();
  return {screenPoint.x / scale, (static_cast<float>(Screen::Height()) - screenPoint.y) / scale};
}

bool Canvas::IsDrawn() const {
  // One disabled ancestor is enough to hide a canvas, even if it overrides sorting and would be a
  // layer of its own.
  for (const Canvas* c = this; c != nullptr; c = ParentCanvas(*c)) {
    if (!c->IsActiveAndEnabled()) return false;
  }
  return true;
}

int Canvas::EffectiveSortingOrder() const {
  const Canvas* c = this;
  // Climbs to the nearest canvas that overrides sorting, or to the root; the sortingOrder of
  // canvases passed on the way is ignored.
  while (!c->overrideSorting) {
    const Canvas* parent = ParentCanvas(*c);
    if (parent == nullptr) break;
    c = parent;
  }
  return c->sortingOrder;
}

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

std::vector<Canvas*> Canvas::Layers() {
  std::vector<Canvas*> layers;
  for (Canvas* canvas : Registry()) {
    // A canvas awaiting destruction stays registered until OnDestroy(), so it has to be skipped
    // here.
    if (canvas->IsDestroyPending() || !canvas->IsDrawn()) continue;
    if (canvas->IsRootCanvas() || canvas->overrideSorting) layers.push_back(canvas);
  }
  // The sort must be stable: canvases with equal order then keep their registration order.
  std::stable_sort(layers.begin(), layers.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return layers;
}

void Canvas::DrawAll(Kiln::Renderer& renderer) {
  for (Canvas* layer : Layers()) {
    const float scale = layer->ScaleFactor();
    UITree::ForEachInLayer(layer->GetGameObject(), [&](Kiln::GameObject& object) {
      // Under a mask (a scroll view's viewport) graphics are drawn only inside it; wholly outside, not at all.
      Kiln::RectF clip;
      const bool clipped = UITree::ClipRect(object, clip);
      for (Graphic* graphic : object.GetComponents<Graphic>()) {
        if (!graphic->Enabled()) continue;
        const auto* rect = object.GetComponent<RectTransform>();
        if (rect == nullptr) continue;
        if (clipped) {
          // A graphic that misses the mask or merely touches its edge leaves no width or height
          // and is skipped before any renderer state is set.
          const Kiln::RectF shown = UITree::Intersect(clip, rect->ScreenRect());
          if (shown.w <= 0.0f || shown.h <= 0.0f) continue;
          renderer.SetClip(clip);
        }
        // Turn and clip are renderer state, set for one graphic and cleared after it so that they
        // do not carry over to the next.
        renderer.SetTransform(rect->ScreenTurn());
        // An input field draws its own label: one scrolled line with its selection and caret.
        InputField* field = InputField::OwnerOfLabel(graphic);
        // The label of a disabled or inactive field is drawn as an ordinary graphic.
        if (field != nullptr && field->IsActiveAndEnabled()) {
          field->DrawLabel(renderer, rect->ScreenRect(), UITree::InheritedAlpha(object), scale);
        } else {
          graphic->Draw(renderer, rect->ScreenRect(), UITree::InheritedAlpha(object), scale);
        }
        renderer.ClearTransform();
        if (clipped) renderer.ClearClip();
      }
    });
  }
}

}  // namespace Brindle
