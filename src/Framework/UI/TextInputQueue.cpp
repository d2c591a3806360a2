/*
 * Holds the process-wide buffer between the code that produces text input and the code that
 * consumes it, along with the wanted keyboard state and the clipboard. Pushes append in arrival
 * order and Drain empties the buffer in one go. Keyboard changes reach the listener at once, while
 * clipboard calls go to the installed functions or else to a local string. It all sits in one
 * state object, so a single assignment resets it.
 */
#include "Framework/UI/TextInputQueue.h"
#include "Engine/StaticReset.h"

namespace Brindle {

namespace {

struct QueueState {
  std::vector<TextInputEvent> events;
  std::function<void(bool)> keyboardListener;
  bool keyboardVisible = false;
  std::function<std::string()> readClipboard;
  std::function<void(const std::string&)> writeClipboard;
  std::string localClipboard;
};

QueueState& State() {
  static QueueState state;
  return state;
}

}  // namespace

void TextInputQueue::PushText(std::string utf8) {
  State().events.push_back(TextInputEvent{TextInputEvent::Kind::Text, std::move(utf8)});
}

void TextInputQueue::PushKey(TextInputEvent::Kind kind, bool extendSelection) {
  State().events.push_back(TextInputEvent{kind, {}, extendSelection});
}

std::vector<TextInputEvent> TextInputQueue::Drain() {
  std::vector<TextInputEvent> taken;
  // The swap empties the queue before the caller handles anything, so an event pushed during
  // handling waits for the next Drain.
  taken.swap(State().events);
  return taken;
}

void TextInputQueue::SetKeyboardListener(std::function<void(bool)> listener) {
  // The new listener isn't told the current state; it first hears of the next change.
  State().keyboardListener = std::move(listener);
}

void TextInputQueue::SetKeyboardVisible(bool visible) {
  QueueState& state = State();
  // Asking twice for the same state calls the listener once. The flag is stored before the call,
  // so a listener that reads IsKeyboardVisible sees the new value.
  if (state.keyboardVisible == visible) return;
  state.keyboardVisible = visible;
  if (state.keyboardListener) state.keyboardListener(visible);
}

bool TextInputQueue::IsKeyboardVisible() { return State().keyboardVisible; }

void TextInputQueue::SetClipboard(std::function<std::string()> read,
                                  std::function<void(const std::string&)> write) {
  QueueState& state = State();
  // Both or neither: with only one replaced, copy and paste would use different stores.
  if (!read || !write) {
    state.readClipboard = nullptr;
    state.writeClipboard = nullptr;
    return;
  }
  state.readClipboard = std::move(read);
  state.writeClipboard = std::move(write);
}

std::string TextInputQueue::ClipboardText() {
  const QueueState& state = State();
  return state.readClipboard ? state.readClipboard() : state.localClipboard;
}

void TextInputQueue::SetClipboardText(const std::string& utf8) {
  QueueState& state = State();
  if (state.writeClipboard) state.writeClipboard(utf8);
  else state.localClipboard = utf8;
}

void TextInputQueue::ResetStatic() { State() = QueueState{}; }

KILN_STATIC_RESET("TextInputQueue", Kiln::ResetScope::Process, &TextInputQueue::ResetStatic,
                  [] { return Kiln::ResetStateText(State().events.size(), static_cast<bool>(State().keyboardListener), State().keyboardVisible, static_cast<bool>(State().readClipboard), static_cast<bool>(State().writeClipboard), State().localClipboard); })

}  // namespace Brindle
