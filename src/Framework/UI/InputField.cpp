#include "Framework/UI/InputField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/TextEngine.h"
#include "Engine/Time.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/Graphic.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UITree.h"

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

std::vector<InputField*>& Registry() {
  static std::vector<InputField*> fields;
  return fields;
}

// Width in pixels of the text's first bytes as the font sets them. The font's own measure is used rather
// than the layout's line width, which leaves out trailing spaces: a caret after a typed space must move.
float PrefixWidth(const std::string& text, size_t bytes, float fontSize) {
  if (bytes == 0) return 0.0f;
  return Kiln::TextEngine::AdvanceWidth(std::string_view(text).substr(0, bytes), fontSize);
}

}  // namespace

InputField* InputField::OwnerOfLabel(const Graphic* graphic) {
  if (graphic == nullptr) return nullptr;
  for (InputField* field : Registry()) {
    if (field->textComponent.Get() == graphic) return field;
  }
  return nullptr;
}

bool InputField::IsCaretShown() const {
  if (!focused) return false;
  const float elapsed = std::max(0.0f, Kiln::Time::UnscaledTime() - blinkStartSeconds);
  return std::fmod(elapsed, 2.0f * CaretBlinkSeconds) < CaretBlinkSeconds;
}

void InputField::RestartBlink() { blinkStartSeconds = Kiln::Time::UnscaledTime(); }

void InputField::DrawLabel(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
                           float scaleFactor) {
  Text* label = textComponent.Get();
  if (label == nullptr) return;
  Kiln::TextStyle style = label->StyleAt(scaleFactor);
  style.color = label->DrawColor(inheritedAlpha);
  style.wrap = false;
  style.richText = false;
  style.maxLines = 1;
  style.horizontalAlign = Kiln::HorizontalAlign::Left;
  style.verticalAlign = Kiln::VerticalAlign::Top;
  Kiln::RectF box = screenRect;
  box.x += label->marginLeft * scaleFactor;
  box.y += label->marginTop * scaleFactor;
  box.w = std::max(0.0f, box.w - (label->marginLeft + label->marginRight) * scaleFactor);
  box.h = std::max(0.0f, box.h - (label->marginTop + label->marginBottom) * scaleFactor);
  if (box.w <= 0.0f || box.h <= 0.0f) return;

  const float caretPixels = std::max(1.0f, std::round(caretWidth * scaleFactor));
  const float fullWidth = PrefixWidth(text, text.size(), style.fontSize);
  const float lineHeight = Kiln::TextEngine::Layout(" ", style, 0.0f).height;
  const float caretX = PrefixWidth(text, caret, style.fontSize);

  // Where the line starts: placed by the label's alignment while it fits, else scrolled so the caret
  // (with its width) stays inside the box; unfocused fields show the start of the text.
  float left = box.x;
  if (fullWidth + caretPixels <= box.w) {
    scrollPixels = 0.0f;
    if (label->horizontalAlign == Kiln::HorizontalAlign::Center) left += (box.w - fullWidth) * 0.5f;
    if (label->horizontalAlign == Kiln::HorizontalAlign::Right) left += box.w - fullWidth - caretPixels;
  } else {
    if (!focused) {
      scrollPixels = 0.0f;
    } else {
      if (caretX < scrollPixels) scrollPixels = caretX;
      if (caretX + caretPixels - scrollPixels > box.w) scrollPixels = caretX + caretPixels - box.w;
      scrollPixels = std::clamp(scrollPixels, 0.0f, fullWidth + caretPixels - box.w);
    }
    left -= scrollPixels;
  }
  left = std::round(left);
  float top = box.y;
  if (label->verticalAlign == Kiln::VerticalAlign::Middle) top += (box.h - lineHeight) * 0.5f;
  if (label->verticalAlign == Kiln::VerticalAlign::Bottom) top += box.h - lineHeight;
  top = std::round(top);

  // Clip to the box in screen space (a turned field is drawn unclipped: the clip cannot turn with it).
  const Kiln::RectF previousClip = renderer.Clip();
  const Kiln::RectF screen{0, 0, static_cast<float>(renderer.Width()), static_cast<float>(renderer.Height())};
  const bool clipped = renderer.Transform().IsIdentity();
  if (clipped) renderer.SetClip(UITree::Intersect(previousClip, box));

  if (focused && SelectionStart() != SelectionEnd() && !selectionColor.IsInvisible()) {
    const float x0 = PrefixWidth(text, SelectionStart(), style.fontSize);
    const float x1 = PrefixWidth(text, SelectionEnd(), style.fontSize);
    Kiln::Color fill = selectionColor;
    fill.a *= inheritedAlpha;
    renderer.FillRect(Kiln::RectF{left + x0, top, x1 - x0, lineHeight}, fill);
  }
  if (!text.empty()) {
    renderer.DrawText(text, Kiln::RectF{left, top, std::max(fullWidth, 1.0f), lineHeight}, style);
  }
  if (IsCaretShown()) {
    Kiln::Color color = caretColor.IsInvisible() ? label->GetColor() : caretColor;
    color.a *= inheritedAlpha;
    renderer.FillRect(Kiln::RectF{left + caretX, top, caretPixels, lineHeight}, color);
  }

  if (clipped) {
    if (previousClip == screen) renderer.ClearClip();
    else renderer.SetClip(previousClip);
  }
}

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
  Registry().push_back(this);
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  Refresh();
}

void InputField::OnDisable() {
  if (focused) DeactivateInputField();
}

void InputField::OnDestroy() {
  std::erase(Registry(), this);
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
  scrollPixels = 0.0f;
  if (hasFocus) {
    selectionAnchor = 0;
    caret = text.size();
    RestartBlink();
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

void InputField::MoveCaret(size_t position, bool extendSelection) {
  caret = position;
  if (!extendSelection) selectionAnchor = position;
}

void InputField::HandleInput(const std::vector<TextInputEvent>& events) {
  if (!focused || !interactable) return;
  const std::string before = text;
  bool submit = false;
  for (const TextInputEvent& event : events) {
    using Kind = TextInputEvent::Kind;
    const bool selected = SelectionStart() != SelectionEnd();
    const bool extend = event.extendSelection;
    switch (event.kind) {
      case Kind::Text:
        Insert(event.text);
        break;
      case Kind::Backspace:
        if (!selected) selectionAnchor = PreviousBoundary(text, caret);
        EraseSelection();
        break;
      case Kind::Delete:
        if (!selected) selectionAnchor = NextBoundary(text, caret);
        EraseSelection();
        break;
      case Kind::Left:
        // Without shift an arrow first collapses a selection to its near end.
        MoveCaret(selected && !extend ? SelectionStart() : PreviousBoundary(text, caret), extend);
        break;
      case Kind::Right:
        MoveCaret(selected && !extend ? SelectionEnd() : NextBoundary(text, caret), extend);
        break;
      case Kind::Home:
        MoveCaret(0, extend);
        break;
      case Kind::End:
        MoveCaret(text.size(), extend);
        break;
      case Kind::SelectAll:
        selectionAnchor = 0;
        caret = text.size();
        break;
      case Kind::Copy:
      case Kind::Cut:
        // Nothing selected leaves the clipboard as it was.
        if (!selected) break;
        TextInputQueue::SetClipboardText(text.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
        if (event.kind == Kind::Cut) EraseSelection();
        break;
      case Kind::Paste:
        // An empty clipboard keeps the selection instead of erasing it.
        if (const std::string pasted = TextInputQueue::ClipboardText(); !pasted.empty()) Insert(pasted);
        break;
      case Kind::Submit:
        submit = true;
        break;
    }
  }
  if (!events.empty()) RestartBlink();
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
