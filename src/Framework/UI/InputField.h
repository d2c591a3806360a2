#pragma once
// A single-line text input: shows its text in a Text label (a placeholder graphic while empty), takes
// keyboard input while focused, limits its length, and keeps a selection (focusing selects everything, so
// typing replaces it). Lengths and the limit count UTF-16 code units, as the platform keyboards do.
//
// The canvas hands the drawing of the field's label to the field: the text is set on one line, clipped
// to the label's rectangle (inside its margins) and, when it is wider than that, scrolled so the caret
// stays in view. While focused, the selection is filled behind the text and a caret blinks at the caret
// position (on unscaled time, so a paused game still shows it). Both are placed by measuring the text up
// to the caret and the selection ends with the engine's text layout, the same layout the text is drawn
// with. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Render/RenderTypes.h"
#include "Framework/UI/IPointerClickHandler.h"
#include "Framework/UI/TextInputQueue.h"

namespace Kiln {
class Renderer;
}

namespace Brindle {

class Graphic;
class Text;

class InputField final : public Kiln::Component, public IPointerClickHandler {
 public:
  enum class ContentType { Standard, Alphanumeric, IntegerNumber };
  enum class KeyboardType { Default, ASCIICapable, NumberPad };

  // Most UTF-16 code units the text may hold; 0: no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  KeyboardType keyboardType = KeyboardType::Default;
  // Platform keyboards: hide the text box above the on-screen keyboard.
  bool shouldHideMobileInput = false;
  // Fill behind the selected text.
  Kiln::Color selectionColor = Kiln::Color{0.66f, 0.81f, 1.0f, 0.75f};
  // Caret colour; with alpha 0 (the default) the caret takes the label's colour.
  Kiln::Color caretColor = Kiln::Color{0.0f, 0.0f, 0.0f, 0.0f};
  // Caret width in canvas units (drawn at least one pixel wide).
  float caretWidth = 4.0f;
  // Seconds the caret is shown, then hidden, in turn.
  static constexpr float CaretBlinkSeconds = 0.5f;

  // The label showing the text (not owned; may be null).
  Text* TextComponent() const { return textComponent.Get(); }
  void SetTextComponent(Text* label);
  // Shown instead of the text while it is empty (not owned; may be null).
  void SetPlaceholder(Graphic* graphic);
  // The graphic that receives taps (not owned).
  Graphic* TargetGraphic() const { return targetGraphic.Get(); }
  void SetTargetGraphic(Graphic* graphic) { targetGraphic = graphic; }

  // The text (UTF-8).
  const std::string& GetText() const { return text; }
  // Replaces the text (cut to the limit, line breaks removed); raises the value-changed callbacks when it
  // changed.
  void SetText(const std::string& value);

  bool Interactable() const { return interactable; }
  // Switching off also drops the focus.
  void SetInteractable(bool value);
  // True while it holds the keyboard focus.
  bool IsFocused() const { return focused; }
  // Takes the focus, selects all text and opens the keyboard.
  void ActivateInputField();
  // Drops the focus and closes the keyboard.
  void DeactivateInputField();
  // Selected range as byte offsets into the text (equal when nothing is selected; caret at SelectionEnd).
  size_t SelectionStart() const { return selectionAnchor < caret ? selectionAnchor : caret; }
  size_t SelectionEnd() const { return selectionAnchor < caret ? caret : selectionAnchor; }
  // The caret as a byte offset into the text.
  size_t CaretPosition() const { return caret; }
  // True while focused and in the shown half of the blink (it restarts shown at every edit or move).
  bool IsCaretShown() const;
  // Pixels the text is scrolled left by so that the caret stays inside the field (as last drawn).
  float ScrollPixels() const { return scrollPixels; }

  // Called with the new text after every change.
  int AddValueChanged(std::function<void(const std::string&)> callback);
  // Called with the text when editing ends (submit key or focus lost).
  int AddEndEdit(std::function<void(const std::string&)> callback);
  // Removes a callback of either kind.
  void RemoveListener(int id);

  // Applies keyboard events (the event system passes them while focused).
  void HandleInput(const std::vector<TextInputEvent>& events);
  // The event system tells the field it gained or lost focus.
  void OnFocusChanged(bool hasFocus);

  // Length of UTF-8 text in UTF-16 code units.
  static size_t Utf16Length(const std::string& utf8);
  // The live field whose label is this graphic, or null.
  static InputField* OwnerOfLabel(const Graphic* graphic);
  // Draws the label as the field shows it: selection, one line of text clipped and scrolled, caret.
  // The canvas calls it in place of the label's own drawing; screenRect is the label's rectangle.
  void DrawLabel(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha, float scaleFactor);

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool IsClickable() const override { return interactable && IsActiveAndEnabled(); }
  void OnPointerClick() override;

 private:
  void Insert(const std::string& typed);
  void MoveCaret(size_t position, bool extendSelection);
  void RestartBlink();
  void EraseSelection();
  void Changed();
  void Refresh();
  std::string Filter(const std::string& typed) const;

  std::string text;
  size_t caret = 0;
  size_t selectionAnchor = 0;
  bool focused = false;
  bool interactable = true;
  float blinkStartSeconds = 0.0f;
  float scrollPixels = 0.0f;
  Kiln::ObjectPtr<Text> textComponent;
  Kiln::ObjectPtr<Graphic> placeholder;
  Kiln::ObjectPtr<Graphic> targetGraphic;
  int nextId = 1;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> valueChanged;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> endEdit;
};

}  // namespace Brindle
