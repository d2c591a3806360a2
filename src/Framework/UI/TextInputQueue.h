#pragma once
// Keyboard input for text fields. The platform pushes typed text and editing keys; the event system hands
// them to the focused input once per frame, right after the pointer step (and drops them when nothing has
// focus). The on-screen keyboard follows the focus through the keyboard listener the platform installs.
// Copy, cut and paste go through a clipboard the platform may replace (windowed runs use the system's);
// without one a process-local clipboard keeps copied text, so headless runs and tests behave the same.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace Brindle {

// One typed piece of text or editing key.
struct TextInputEvent {
  enum class Kind { Text, Backspace, Delete, Left, Right, Home, End, SelectAll, Submit, Copy, Cut, Paste };
  Kind kind = Kind::Text;
  // UTF-8 text of a Text event.
  std::string text;
  // Caret keys (Left, Right, Home, End) with shift held: move the caret and keep the selection's anchor.
  bool extendSelection = false;
};

class TextInputQueue {
 public:
  // Queues typed text.
  static void PushText(std::string utf8);
  // Queues an editing key; extendSelection marks a caret key pressed with shift.
  static void PushKey(TextInputEvent::Kind kind, bool extendSelection = false);
  // Takes every queued event, oldest first.
  static std::vector<TextInputEvent> Drain();

  // Called with true when an input gains focus and false when focus is cleared (shows or hides the
  // on-screen keyboard, starts or stops the platform's text input).
  static void SetKeyboardListener(std::function<void(bool)> listener);
  // Tells the platform whether text input is wanted.
  static void SetKeyboardVisible(bool visible);
  // True while an input has asked for the keyboard.
  static bool IsKeyboardVisible();

  // Replaces the clipboard: read returns its UTF-8 text, write stores one. Null for either restores the
  // process-local clipboard.
  static void SetClipboard(std::function<std::string()> read, std::function<void(const std::string&)> write);
  // The clipboard's text (empty when it holds none).
  static std::string ClipboardText();
  // Puts text on the clipboard.
  static void SetClipboardText(const std::string& utf8);

  // Forgets queued events, the listener and the clipboard (tests, restart).
  static void ResetStatic();
};

}  // namespace Brindle
