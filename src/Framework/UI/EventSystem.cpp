#include "Framework/UI/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Graphic.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/IPointerClickHandler.h"
#include "Framework/UI/IPointerDragHandler.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/TextInputQueue.h"
#include "Framework/UI/UITree.h"
#include "Engine/StaticReset.h"

namespace Brindle {

namespace {

struct EventState {
  // Id of the App the pointer step is hooked into (0: none); a later App may live at the same address.
  uint64_t hookedAppId = 0;
  bool pressConsumed = false;
  Kiln::ObjectPtr<Kiln::Component> pressHandler;
  Kiln::ObjectPtr<InputField> focused;
  // The drag handler above what the press landed on, where the press began, and whether it became a drag.
  Kiln::ObjectPtr<Kiln::Component> dragHandler;
  Kiln::Vector2 pressPoint;
  bool dragging = false;
};

EventState& State() {
  static EventState state;
  return state;
}

bool CanvasHitsPresses(const Canvas& layer) {
  for (const Kiln::Transform* t = &layer.GetTransform(); t != nullptr; t = t->Parent()) {
    if (t->GetGameObject().GetComponent<GraphicRaycaster>() != nullptr) return true;
  }
  return false;
}

// The handler of kind Handler for a hit object: on the object or its nearest ancestor with one.
template <class Handler>
Kiln::Component* NearestHandler(Graphic* hit) {
  if (hit == nullptr) return nullptr;
  for (Kiln::Transform* t = &hit->GetTransform(); t != nullptr; t = t->Parent()) {
    for (const auto& component : t->GetGameObject().Components()) {
      if (component->IsDestroyPending() || !component->Enabled()) continue;
      if (dynamic_cast<Handler*>(component.get()) != nullptr) return component.get();
    }
  }
  return nullptr;
}

Kiln::Component* HandlerOf(Graphic* hit) { return NearestHandler<IPointerClickHandler>(hit); }

// How far a held pointer moves before the press becomes a drag: a few millimetres on any screen, so a tap
// with a trembling finger still clicks.
float DragThresholdPixels() {
  const float shorter = static_cast<float>(std::min(Screen::Width(), Screen::Height()));
  return std::max(8.0f, shorter * 0.015f);
}

// The drag step: a held press that moved far enough starts a drag on its drag handler and stops being a tap;
// a drag follows the pointer until it is released.
void ProcessDrag(EventState& state) {
  auto* drag = dynamic_cast<IPointerDragHandler*>(state.dragHandler.Get());
  if (drag == nullptr) {
    state.dragging = false;
    return;
  }
  const Kiln::Vector2 at = Kiln::Input::PointerPosition();
  const bool released = Kiln::Input::PointerReleasedThisFrame() || !Kiln::Input::PointerHeld();
  if (!state.dragging) {
    if (released) {
      state.dragHandler = nullptr;
      return;
    }
    if (std::hypot(at.x - state.pressPoint.x, at.y - state.pressPoint.y) < DragThresholdPixels()) return;
    state.dragging = true;
    if (auto* pressed = dynamic_cast<IPointerClickHandler*>(state.pressHandler.Get())) pressed->OnPointerPressChanged(false);
    state.pressHandler = nullptr;
    drag->OnBeginDrag(state.pressPoint);
  }
  if (released) {
    state.dragging = false;
    state.dragHandler = nullptr;
    drag->OnEndDrag(at);
    return;
  }
  drag->OnDrag(at);
}

}  // namespace

void EventSystem::Init() {
  EventState& state = State();
  Kiln::App* app = Kiln::App::Current();
  if (app == nullptr || app->Id() == state.hookedAppId) return;
  state.hookedAppId = app->Id();
  app->AddHook(Kiln::FramePhase::AfterInput, HookOrder, [] { ProcessPointer(); });
  Kiln::Application::AddQuitListener([] { ResetStatic(); });
}

Graphic* EventSystem::Raycast(Kiln::Vector2 screenPoint) {
  std::vector<Canvas*> layers = Canvas::Layers();
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    if (!CanvasHitsPresses(**layer)) continue;
    Graphic* top = nullptr;
    // The last graphic drawn under the point is the one on top.
    UITree::ForEachInLayer((*layer)->GetGameObject(), [&](Kiln::GameObject& object) {
      for (Graphic* graphic : object.GetComponents<Graphic>()) {
        if (!graphic->Enabled() || !graphic->raycastTarget) continue;
        const auto* rect = object.GetComponent<RectTransform>();
        if (rect == nullptr || !UITree::BlocksRaycasts(object)) continue;
        if (!rect->ScreenContains(screenPoint)) continue;
        // What a mask hides (a card scrolled out of its view) cannot be pressed either.
        Kiln::RectF clip;
        if (UITree::ClipRect(object, clip) && !clip.Contains({screenPoint.x, screenPoint.y})) continue;
        top = graphic;
      }
    });
    if (top != nullptr) return top;
  }
  return nullptr;
}

bool EventSystem::IsPointerOverUI() { return Raycast(Kiln::Input::PointerPosition()) != nullptr; }

bool EventSystem::PressConsumedByUI() { return State().pressConsumed; }

InputField* EventSystem::FocusedInput() { return State().focused.Get(); }

void EventSystem::SetFocus(InputField* input) {
  EventState& state = State();
  InputField* previous = state.focused.Get();
  if (previous == input) return;
  state.focused = input;
  if (previous != nullptr) previous->OnFocusChanged(false);
  if (input != nullptr) input->OnFocusChanged(true);
}

void EventSystem::ProcessPointer() {
  EventState& state = State();
  state.pressConsumed = false;
  if (Kiln::Input::PointerPressedThisFrame()) {
    Graphic* hit = Raycast(Kiln::Input::PointerPosition());
    state.pressConsumed = hit != nullptr;
    Kiln::Component* handler = HandlerOf(hit);
    state.pressHandler = handler;
    if (state.dragging) {
      if (auto* drag = dynamic_cast<IPointerDragHandler*>(state.dragHandler.Get())) drag->OnEndDrag(state.pressPoint);
    }
    state.dragHandler = NearestHandler<IPointerDragHandler>(hit);
    state.pressPoint = Kiln::Input::PointerPosition();
    state.dragging = false;
    if (auto* pressedHandler = dynamic_cast<IPointerClickHandler*>(handler)) pressedHandler->OnPointerPressChanged(true);
    auto* input = dynamic_cast<InputField*>(handler);
    SetFocus(input != nullptr && input->IsClickable() ? input : nullptr);
  }
  // Typed text goes to the focused input; with no focus it is dropped.
  const std::vector<TextInputEvent> typed = TextInputQueue::Drain();
  if (InputField* input = state.focused.Get(); input != nullptr && !typed.empty()) input->HandleInput(typed);
  ProcessDrag(state);
  if (const float notches = Kiln::Input::WheelThisFrame(); notches != 0.0f) {
    // A wheel over a scroll view scrolls it (the one nearest above what is under the pointer).
    if (auto* wheel = dynamic_cast<IPointerDragHandler*>(NearestHandler<IPointerDragHandler>(Raycast(Kiln::Input::PointerPosition())))) {
      wheel->OnWheel(notches);
    }
  }
  Kiln::Component* pressed = state.pressHandler.Get();
  if (pressed == nullptr) return;
  Kiln::Component* over = HandlerOf(Raycast(Kiln::Input::PointerPosition()));
  auto* pressedHandler = dynamic_cast<IPointerClickHandler*>(pressed);
  const bool released = Kiln::Input::PointerReleasedThisFrame();
  if (pressedHandler != nullptr) pressedHandler->OnPointerPressChanged(!released && over == pressed);
  if (released) {
    state.pressHandler = nullptr;
    if (over != pressed) return;
    if (pressedHandler != nullptr && pressedHandler->IsClickable() && UITree::Interactable(pressed->GetGameObject())) {
      pressedHandler->OnPointerClick();
    }
  }
}

void EventSystem::ResetStatic() { State() = EventState{}; }

KILN_STATIC_RESET("EventSystem", Kiln::ResetScope::Process, &EventSystem::ResetStatic,
                  [] { return Kiln::ResetStateText(State().hookedAppId, State().pressConsumed, State().pressHandler.Get() != nullptr, State().focused.Get() != nullptr, State().dragHandler.Get() != nullptr, State().dragging); })

}  // namespace Brindle
