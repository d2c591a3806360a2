/*
 * Holds click callbacks under ids and keeps the target graphic's tint in line with two flags,
 * interactable and pressed. The methods that change a flag or the target finish with ApplyTint(),
 * which works out the tint afresh.
 */
#include "Framework/UI/Button.h"

#include "Engine/GameObject.h"
#include "Framework/UI/Graphic.h"

namespace Brindle {

void Button::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  ApplyTint();
}

int Button::AddListener(std::function<void()> callback) {
  // Ids count up and are not reused after a removal, so an old id cannot remove a newer callback.
  const int id = nextId++;
  listeners.emplace_back(id, std::move(callback));
  return id;
}

void Button::RemoveListener(int id) {
  std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

void Button::RemoveAllListeners() { listeners.clear(); }

void Button::SetInteractable(bool value) {
  interactable = value;
  ApplyTint();
}

void Button::SetTargetGraphic(Graphic* graphic) {
  targetGraphic = graphic;
  ApplyTint();
}

void Button::Click() {
  if (!interactable) return;
  // Copy: a callback may add or remove callbacks, or destroy the button.
  const auto current = listeners;
  for (const auto& [id, callback] : current) callback();
}

void Button::OnPointerPressChanged(bool isPressed) {
  if (pressed == isPressed) return;
  pressed = isPressed;
  ApplyTint();
}

void Button::ApplyTint() {
  Graphic* graphic = targetGraphic.Get();
  if (graphic == nullptr) return;
  // Disabled wins over pressed. The pressed flag is kept, so enabling the button during a hold
  // shows the pressed tint.
  if (!interactable) {
    graphic->SetTint(Kiln::Color{DisabledTintGrey, DisabledTintGrey, DisabledTintGrey, DisabledTintAlpha});
  } else if (pressed) {
    graphic->SetTint(Kiln::Color{PressedTintGrey, PressedTintGrey, PressedTintGrey, 1.0f});
  } else {
    graphic->SetTint(Kiln::Color{1.0f, 1.0f, 1.0f, 1.0f});
  }
}

}  // namespace Brindle
