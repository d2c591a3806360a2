#include "Engine/Input/Input.h"
#include "Engine/StaticReset.h"

namespace Kiln {

Vector2 Input::position;
bool Input::pressedThisFrame = false;
bool Input::releasedThisFrame = false;
bool Input::held = false;
bool Input::backThisFrame = false;
float Input::wheelThisFrame = 0.0f;
const IWorldToScreen* Input::worldToScreen = nullptr;
Input::TextHandler Input::textHandler = nullptr;

void Input::BeginFrame() {
  pressedThisFrame = false;
  releasedThisFrame = false;
  backThisFrame = false;
  wheelThisFrame = 0.0f;
}

void Input::PointerDown(Vector2 screenPosition) {
  position = screenPosition;
  pressedThisFrame = true;
  held = true;
}

// A press and release within one frame leave both flags true and held false.
void Input::PointerUp(Vector2 screenPosition) {
  position = screenPosition;
  releasedThisFrame = true;
  held = false;
}

void Input::PointerMove(Vector2 screenPosition) { position = screenPosition; }

void Input::ResetStatic(bool clearCamera) {
  position = {};
  pressedThisFrame = false;
  releasedThisFrame = false;
  held = false;
  backThisFrame = false;
  wheelThisFrame = 0.0f;
  if (clearCamera) worldToScreen = nullptr;
}

KILN_STATIC_RESET("Input", ResetScope::Engine, [] { Input::ResetStatic(); },
                  [] { return ResetStateText(Input::PointerPosition().x, Input::PointerPosition().y, Input::PointerHeld(), Input::WorldToScreen() != nullptr); }, 5)

}  // namespace Kiln
