#pragma once
// Keyboard input for text fields. The platform pushes typed text and editing keys; the event system hands
// them to the focused input once per frame, right after the pointer step (and drops them when nothing has
// focus). The on-screen keyboard follows the focus through the keyboard listener the platform installs.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace Brindle {

// One typed piece of text or editing key.
struct TextInputEvent {
  enum class Kind { Text, Backspace, Delete, Left, Right, Home, End, SelectAll, Submit };
  Kind kind = Kind::Text;
  // UTF-8 text of a Text event.
  std::string text;
};

class TextInputQueue {
 public:
  // Queues typed text.
  static void PushText(std::string utf8);
  // Queues an editing key.
  static void PushKey(TextInputEvent::Kind kind);
  // Takes every queued event, oldest first.
  static std::vector<TextInputEvent> Drain();

  // Called with true when an input gains focus and false when focus is cleared (shows or hides the
  // on-screen keyboard, starts or stops the platform's text input).
  static void SetKeyboardListener(std::function<void(bool)> listener);
  // Tells the platform whether text input is wanted.
  static void SetKeyboardVisible(bool visible);
  // True while an input has asked for the keyboard.
  static bool IsKeyboardVisible();

  // Forgets queued events and the listener (tests, restart).
  static void ResetStatic();
};

}  // namespace Brindle
