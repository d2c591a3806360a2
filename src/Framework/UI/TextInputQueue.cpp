#include "Framework/UI/TextInputQueue.h"

namespace Brindle {

namespace {

struct QueueState {
  std::vector<TextInputEvent> events;
  std::function<void(bool)> keyboardListener;
  bool keyboardVisible = false;
};

QueueState& State() {
  static QueueState state;
  return state;
}

}  // namespace

void TextInputQueue::PushText(std::string utf8) {
  State().events.push_back(TextInputEvent{TextInputEvent::Kind::Text, std::move(utf8)});
}

void TextInputQueue::PushKey(TextInputEvent::Kind kind) { State().events.push_back(TextInputEvent{kind, {}}); }

std::vector<TextInputEvent> TextInputQueue::Drain() {
  std::vector<TextInputEvent> taken;
  taken.swap(State().events);
  return taken;
}

void TextInputQueue::SetKeyboardListener(std::function<void(bool)> listener) {
  State().keyboardListener = std::move(listener);
}

void TextInputQueue::SetKeyboardVisible(bool visible) {
  QueueState& state = State();
  if (state.keyboardVisible == visible) return;
  state.keyboardVisible = visible;
  if (state.keyboardListener) state.keyboardListener(visible);
}

bool TextInputQueue::IsKeyboardVisible() { return State().keyboardVisible; }

void TextInputQueue::ResetStatic() { State() = QueueState{}; }

}  // namespace Brindle
