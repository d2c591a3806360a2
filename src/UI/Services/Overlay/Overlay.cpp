/*
 * Holds the one panel in use and passes the transition calls on to it. Init chooses or builds that
 * panel, Show switches it on before covering, and Hide switches it off only once the panel reports
 * that it is uncovered. When no panel is held, Show and Hide run their callbacks immediately, so
 * callers need not check for one.
 */
#include "UI/Services/Overlay/Overlay.h"

#include "Engine/GameObject.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/UIController.h"
#include "UI/Services/Overlay/FallbackOverlayPanel.h"
#include "Engine/StaticReset.h"

namespace Velmora {

namespace {

Kiln::ObjectPtr<OverlayPanel> panel;

// Without a controller the panel is created with no parent. The canvas overrides sorting to use
// its own order, and the raycaster lets the image receive taps.
OverlayPanel* BuildFallback(Brindle::UIController* controller) {
  Kiln::Transform* parent = controller != nullptr ? &controller->GetTransform() : nullptr;
  Kiln::GameObject* object = Kiln::GameObject::Create(Overlay::FallbackName, parent);
  object->SetLayer(Overlay::UILayer);
  Brindle::RectTransform::Ensure(*object)->Stretch();
  auto* canvas = object->AddComponent<Brindle::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = Overlay::FallbackSortingOrder;
  object->AddComponent<Brindle::GraphicRaycaster>();
  return object->AddComponent<FallbackOverlayPanel>();
}

}  // namespace

void Overlay::Init(Brindle::UIController* controller) {
  OverlayPanel* found = nullptr;
  if (controller != nullptr) {
    for (Kiln::Transform* child : controller->GetTransform().Children()) {
      // found is assigned for each child, so it is null again after the loop if none matched.
      if ((found = child->GetGameObject().GetComponent<OverlayPanel>()) != nullptr) break;
    }
  }
  if (found == nullptr) found = BuildFallback(controller);
  panel = found;
  // Init comes before the switches because a panel may build its pieces there.
  found->Init();
  found->SetState(false);
  found->SetLoadingState(false);
}

void Overlay::Show(float durationSeconds, std::function<void()> onCompleted, bool showLoadingAnimation) {
  OverlayPanel* current = panel.Get();
  if (current == nullptr) {
    // Without a panel nothing covers the screen; the transition still goes on.
    if (onCompleted) onCompleted();
    return;
  }
  // The canvas must be enabled before the fade starts, or the fade would run unseen.
  current->SetState(true);
  current->Show(durationSeconds, std::move(onCompleted));
  if (showLoadingAnimation) current->SetLoadingState(true);
}

void Overlay::Hide(float durationSeconds, std::function<void()> onCompleted) {
  OverlayPanel* current = panel.Get();
  if (current == nullptr) {
    if (onCompleted) onCompleted();
    return;
  }
  // The callback holds the panel being hidden rather than reading the static one, which Init or
  // Clear may change before the fade ends.
  Kiln::ObjectPtr<OverlayPanel> hidden(current);
  current->Hide(durationSeconds, [hidden, onCompleted = std::move(onCompleted)] {
    if (OverlayPanel* p = hidden.Get()) {
      p->SetState(false);
      p->SetLoadingState(false);
    }
    // Runs last, so a callback that calls Show again is not undone by the switching off above; it
    // runs even if the panel is gone.
    if (onCompleted) onCompleted();
  });
}

void Overlay::Clear() {
  if (OverlayPanel* current = panel.Get()) current->Clear();
  panel = nullptr;
}

OverlayPanel* Overlay::Panel() { return panel.Get(); }

// Only drops the reference; unlike Clear, it does not touch the panel itself.
void Overlay::UnloadStatic() { panel = nullptr; }

KILN_STATIC_RESET("Overlay", Kiln::ResetScope::Session, &Overlay::UnloadStatic, [] { return Kiln::ResetStateText(Overlay::Panel() != nullptr); })

}  // namespace Velmora
