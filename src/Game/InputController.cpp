/*
 * Samples the pointer into one shared position and reports presses that the UI did not take.
 */
#include "Game/InputController.h"

#include "Engine/Input/Input.h"
#include "Framework/UI/EventSystem.h"

namespace Velmora {

Kiln::Vector2 InputController::mousePosition;

bool InputController::ClickPressedThisFrame() {
  // Refreshed here too, so the tap's position does not depend on Update having run first.
  mousePosition = Kiln::Input::PointerPosition();
  return Kiln::Input::PointerPressedThisFrame() && !Brindle::EventSystem::PressConsumedByUI();
}

void InputController::Update() { mousePosition = Kiln::Input::PointerPosition(); }

}  // namespace Velmora
