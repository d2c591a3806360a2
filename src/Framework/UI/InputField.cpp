#include "Framework/UI/InputField.h"

#include <algorithm>
#include <cctype>

#include "Engine/GameObject.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/Graphic.h"
#include "Framework/UI/Text.h"

namespace Brindle {

namespace {

// Length of the UTF-8 sequence starting with lead (1 for stray continuation bytes, so text always advances).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

size_t PreviousBoundary(const std::string& s, size_t pos) {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

size_t NextBoundary(const std::string& s, size_t pos) {
  if (pos >= s.size()) return s.size();
  return std::min(s.size(), pos + SequenceLength(static_cast<unsigned char>(s[pos])));
}

}  // namespace

size_t InputField::Utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

void InputField::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  Refresh();
}

void InputField::OnDisable() {
  if (focused) DeactivateInputField();
}

void InputField::OnDestroy() {
  if (EventSystem::FocusedInput() == this) EventSystem::SetFocus(nullptr);
}

void InputField::SetTextComponent(Text* label) {
  textComponent = label;
  Refresh();
}

void InputField::SetPlaceholder(Graphic* graphic) {
  placeholder = graphic;
  Refresh();
}

std::string InputField::Filter(const std::string& typed) const {
  std::string kept;
  for (size_t i = 0; i < typed.size();) {
    const size_t length = std::min(SequenceLength(static_cast<unsigned char>(typed[i])), typed.size() - i);
    const unsigned char c = static_cast<unsigned char>(typed[i]);
    const bool ascii = length == 1;
    bool allowed = !(ascii && (c == '\n' || c == '\r' || c < 0x20 || c == 0x7F));
    if (allowed && contentType == ContentType::IntegerNumber) allowed = ascii && (std::isdigit(c) || c == '-');
    if (allowed && contentType == ContentType::Alphanumeric) allowed = ascii && std::isalnum(c);
    if (allowed) kept.append(typed, i, length);
    i += length;
  }
  return kept;
}

void InputField::SetText(const std::string& value) {
  std::string filtered = Filter(value);
  if (characterLimit > 0) {
    size_t units = 0;
    size_t cut = 0;
    while (cut < filtered.size()) {
      const size_t length = SequenceLength(static_cast<unsigned char>(filtered[cut]));
      const size_t add = length == 4 ? 2 : 1;
      if (units + add > static_cast<size_t>(characterLimit)) break;
      units += add;
      cut += length;
    }
    filtered.resize(std::min(cut, filtered.size()));
  }
  const bool changed = filtered != text;
  text = std::move(filtered);
  caret = selectionAnchor = text.size();
  Refresh();
  if (changed) Changed();
}

void InputField::SetInteractable(bool value) {
  interactable = value;
  if (!value && focused) DeactivateInputField();
}

void InputField::ActivateInputField() {
  if (!IsClickable()) return;
  EventSystem::Init();
  EventSystem::SetFocus(this);
  selectionAnchor = 0;
  caret = text.size();
}

void InputField::DeactivateInputField() {
  if (EventSystem::FocusedInput() == this) {
    EventSystem::SetFocus(nullptr);
  } else if (focused) {
    OnFocusChanged(false);
  }
}

void InputField::OnFocusChanged(bool hasFocus) {
  if (focused == hasFocus) return;
  focused = hasFocus;
  TextInputQueue::SetKeyboardVisible(hasFocus);
  if (hasFocus) {
    selectionAnchor = 0;
    caret = text.size();
    return;
  }
  caret = selectionAnchor = text.size();
  const auto callbacks = endEdit;
  for (const auto& [id, callback] : callbacks) callback(text);
}

void InputField::OnPointerClick() {
  if (!focused) ActivateInputField();
}

int InputField::AddValueChanged(std::function<void(const std::string&)> callback) {
  valueChanged.emplace_back(nextId, std::move(callback));
  return nextId++;
}

int InputField::AddEndEdit(std::function<void(const std::string&)> callback) {
  endEdit.emplace_back(nextId, std::move(callback));
  return nextId++;
}

void InputField::RemoveListener(int id) {
  std::erase_if(valueChanged, [id](const auto& e) { return e.first == id; });
  std::erase_if(endEdit, [id](const auto& e) { return e.first == id; });
}

void InputField::EraseSelection() {
  const size_t start = SelectionStart();
  text.erase(start, SelectionEnd() - start);
  caret = selectionAnchor = start;
}

void InputField::Insert(const std::string& typed) {
  std::string piece = Filter(typed);
  EraseSelection();
  if (characterLimit > 0) {
    const size_t used = Utf16Length(text);
    size_t room = used >= static_cast<size_t>(characterLimit) ? 0 : characterLimit - used;
    size_t cut = 0;
    while (cut < piece.size()) {
      const size_t length = SequenceLength(static_cast<unsigned char>(piece[cut]));
      const size_t units = length == 4 ? 2 : 1;
      if (units > room) break;
      room -= units;
      cut += length;
    }
    piece.resize(std::min(cut, piece.size()));
  }
  text.insert(caret, piece);
  caret = selectionAnchor = caret + piece.size();
}

void InputField::HandleInput(const std::vector<TextInputEvent>& events) {
  if (!focused || !interactable) return;
  const std::string before = text;
  bool submit = false;
  for (const TextInputEvent& event : events) {
    using Kind = TextInputEvent::Kind;
    switch (event.kind) {
      case Kind::Text:
        Insert(event.text);
        break;
      case Kind::Backspace:
        if (SelectionStart() == SelectionEnd()) selectionAnchor = PreviousBoundary(text, caret);
        EraseSelection();
        break;
      case Kind::Delete:
        if (SelectionStart() == SelectionEnd()) selectionAnchor = NextBoundary(text, caret);
        EraseSelection();
        break;
      case Kind::Left:
        caret = selectionAnchor = SelectionStart() != SelectionEnd() ? SelectionStart() : PreviousBoundary(text, caret);
        break;
      case Kind::Right:
        caret = selectionAnchor = SelectionStart() != SelectionEnd() ? SelectionEnd() : NextBoundary(text, caret);
        break;
      case Kind::Home:
        caret = selectionAnchor = 0;
        break;
      case Kind::End:
        caret = selectionAnchor = text.size();
        break;
      case Kind::SelectAll:
        selectionAnchor = 0;
        caret = text.size();
        break;
      case Kind::Submit:
        submit = true;
        break;
    }
  }
  Refresh();
  if (text != before) Changed();
  if (submit) DeactivateInputField();
}

void InputField::Changed() {
  const auto callbacks = valueChanged;
  for (const auto& [id, callback] : callbacks) callback(text);
}

void InputField::Refresh() {
  if (Text* label = textComponent.Get()) {
    label->text = text;
    label->richText = false;
  }
  if (Graphic* graphic = placeholder.Get()) graphic->SetEnabled(text.empty());
}

}  // namespace Brindle
