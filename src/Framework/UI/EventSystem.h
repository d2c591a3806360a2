#pragma once
// Pointer presses on the UI. Each frame, right after the platform's events, it hit-tests the pointer
// against every raycast-target graphic of the drawn canvases (topmost canvas and last-drawn object first):
// a press that lands on one is consumed — the board's input asks IsPointerOverUI() / PressConsumedByUI()
// before raycasting, so a tap on the UI never reaches the board. A release over the same clickable handler
// as the press clicks it; a press moves the keyboard focus to the tapped text input, or clears it.
//
// Static service; the hook is installed on the running App by Init (every UI entry point calls it).
// Main thread only.

#include "Engine/Vector.h"

namespace Kiln {
class GameObject;
}

namespace Brindle {

class Graphic;
class InputField;

class EventSystem {
 public:
  // Order of the pointer step among the hooks run right after input.
  static constexpr int HookOrder = -100;

  // Hooks the pointer step into the running App (idempotent per App).
  static void Init();

  // The topmost raycast-target graphic under a screen point (pixels, origin top-left), or nullptr.
  static Graphic* Raycast(Kiln::Vector2 screenPoint);
  // True when the pointer is over a UI element that catches presses.
  static bool IsPointerOverUI();
  // True in the frame a pointer press landed on the UI.
  static bool PressConsumedByUI();

  // The text input with keyboard focus, or nullptr.
  static InputField* FocusedInput();
  // Gives the keyboard focus to an input (nullptr clears it); the previous one loses it.
  static void SetFocus(InputField* input);

  // Runs the pointer step now (the hook calls this; tests without the hook may too).
  static void ProcessPointer();
  // Forgets focus, press state and the hook (tests, restart).
  static void ResetStatic();
};

}  // namespace Brindle
