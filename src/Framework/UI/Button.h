#pragma once
// A tappable UI element: runs its click callbacks when tapped while interactable, and tints its target
// graphic (normal white, pressed grey while held down on it, disabled grey and half transparent). Main thread only.

#include <functional>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Framework/UI/IPointerClickHandler.h"

namespace Brindle {

class Graphic;

class Button final : public Kiln::Component, public IPointerClickHandler {
 public:
  // Tint of the target graphic while interactable and while not.
  static constexpr float DisabledTintGrey = 0.78f;
  static constexpr float DisabledTintAlpha = 0.5f;
  // Tint of the target graphic while a press on the button is held over it.
  static constexpr float PressedTintGrey = 0.78f;

  // Adds a click callback; returns an id for RemoveListener.
  int AddListener(std::function<void()> callback);
  // Removes one callback.
  void RemoveListener(int id);
  // Removes every callback.
  void RemoveAllListeners();

  bool Interactable() const { return interactable; }
  // Switches reacting on or off and retints the target graphic.
  void SetInteractable(bool value);
  // The graphic the button tints (not owned; may be null).
  Graphic* TargetGraphic() const { return targetGraphic.Get(); }
  void SetTargetGraphic(Graphic* graphic);

  // Runs the callbacks as if tapped (scripts and tests); does nothing while not interactable.
  void Click();

  void Awake() override;
  bool IsClickable() const override { return interactable && IsActiveAndEnabled(); }
  void OnPointerClick() override { Click(); }
  void OnPointerPressChanged(bool isPressed) override;
  // True while a press on the button is held over it.
  bool IsPressed() const { return pressed; }

 private:
  void ApplyTint();

  bool interactable = true;
  bool pressed = false;
  Kiln::ObjectPtr<Graphic> targetGraphic;
  int nextId = 1;
  std::vector<std::pair<int, std::function<void()>>> listeners;
};

}  // namespace Brindle
