#pragma once
// The pointer as game code reads it: position in screen pixels (origin top-left) and whether it was pressed
// or released this frame. Mouse and touch are one pointer. Fed by the App from platform events at the start
// of each frame; constant during the frame. Main thread only.

#include <string>

#include "Engine/Vector.h"

namespace Kiln {

class IWorldToScreen;

class Input {
 public:
  // Last known pointer position, pixels.
  static Vector2 PointerPosition() { return position; }
  // True in the frame the pointer went down.
  static bool PointerPressedThisFrame() { return pressedThisFrame; }
  // True in the frame the pointer went up.
  static bool PointerReleasedThisFrame() { return releasedThisFrame; }
  // True while the pointer is down.
  static bool PointerHeld() { return held; }
  // True in the frame the system back action came (the phone's back button, Escape on a desktop).
  static bool BackPressedThisFrame() { return backThisFrame; }
  // Notches the mouse wheel turned this frame (positive: away from the player); 0 on touch screens.
  static float WheelThisFrame() { return wheelThisFrame; }

  // The camera used to resolve world-position taps in scripts (not owned; nullptr: none).
  static void SetWorldToScreen(const IWorldToScreen* camera) { worldToScreen = camera; }
  // The camera set by the renderer, or nullptr.
  static const IWorldToScreen* WorldToScreen() { return worldToScreen; }

  // Engine side: clears the per-frame flags (start of a frame).
  static void BeginFrame();
  // Engine side: the pointer went down at position.
  static void PointerDown(Vector2 screenPosition);
  // Engine side: the pointer went up at position.
  static void PointerUp(Vector2 screenPosition);
  // Engine side: the pointer moved.
  static void PointerMove(Vector2 screenPosition);
  // The platform delivers a back action.
  static void BackPressed() { backThisFrame = true; }
  // The platform delivers a turn of the mouse wheel.
  static void Wheel(float notches) { wheelThisFrame += notches; }
  // Where typed text goes: the layer that owns text fields sets it (nullptr: typed text is dropped). Kept
  // across ResetStatic, like the handler's owner.
  using TextHandler = void (*)(const std::string& utf8);
  static void SetTextHandler(TextHandler handler) { textHandler = handler; }
  // The platform delivers typed text.
  static void TypeText(const std::string& utf8) {
    if (textHandler != nullptr) textHandler(utf8);
  }
  // Back to no pointer (tests and shutdown). Keeps the camera unless clearCamera.
  static void ResetStatic(bool clearCamera = true);

 private:
  static Vector2 position;
  static bool pressedThisFrame;
  static bool releasedThisFrame;
  static bool held;
  static bool backThisFrame;
  static float wheelThisFrame;
  static const IWorldToScreen* worldToScreen;
  static TextHandler textHandler;
};

}  // namespace Kiln
