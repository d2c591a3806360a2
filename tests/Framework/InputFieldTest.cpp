/*
 * Tests an InputField both by its state and by the pixels it draws. The fixture builds a canvas
 * with one field and its label in fixed, distinct colours, and Draw renders it off screen so that
 * Columns can find where text, caret or selection lie. Input arrives in two ways: through
 * TextInputQueue, which needs a stepped frame, or straight through HandleInput, which acts at
 * once. Focus selects the whole text, so tests that need a lone caret first send End or Home.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Time.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/TextInputQueue.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

using Kind = TextInputEvent::Kind;

// The braces in the middle leave the text empty, since an editing key carries none.
TextInputEvent Key(Kind kind, bool shift = false) { return TextInputEvent{kind, {}, shift}; }
TextInputEvent Typed(const char* text) { return TextInputEvent{Kind::Text, text}; }

// A 540 × 960 headless screen (scale 0.5) with one input field: a dark 600 × 100 unit box at the lower
// left (300 × 50 pixels, screen x 0..300, y 910..960) whose white label fills it.
class InputFieldTest : public Kiln::Testing::TestApp {
 protected:
  // The label is a child of the field's box and is created after it, so SetTextComponent comes
  // last, once both exist.
  void SetUp() override {
    TestApp::SetUp();
    Kiln::GameObject* canvasObject = Kiln::GameObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<CanvasScaler>();
    canvasObject->AddComponent<GraphicRaycaster>();
    EventSystem::Init();

    Kiln::GameObject* box = Kiln::GameObject::Create("Input", &canvasObject->GetTransform());
    Place(*box);
    box->AddComponent<Image>()->SetColor(Dark);
    field = box->AddComponent<InputField>();
    Kiln::GameObject* labelObject = Kiln::GameObject::Create("Text", &box->GetTransform());
    Place(*labelObject);
    label = labelObject->AddComponent<Text>();
    label->SetColor(White);
    label->fontSize = 40.0f;
    label->horizontalAlign = Kiln::HorizontalAlign::Left;
    field->SetTextComponent(label);
    field->selectionColor = Selection;
  }
  // With both anchors and the pivot at the parent's lower left corner, the size delta is the size
  // itself: 600 x 100 units at scale 0.5 is 300 x 50 pixels. Used for the box and for the label
  // inside it, so the two coincide.
  static void Place(Kiln::GameObject& object) {
    auto* rect = RectTransform::Ensure(object);
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({600, 100});
  }
  // Draws into a new renderer without stepping a frame, so taking a picture neither advances the
  // caret's blink nor handles queued input.
  Kiln::FrameImage Draw() {
    std::string error;
    auto renderer = Kiln::Renderer::CreateHeadless(540, 960, error);
    renderer->BeginFrame(Kiln::Color::FromBytes(0, 0, 0));
    Canvas::DrawAll(*renderer);
    return renderer->Capture();
  }
  // Leftmost and rightmost columns inside the field holding a pixel of colour (-1 when none).
  static std::pair<int, int> Columns(const Kiln::FrameImage& frame, const Kiln::Color& color) {
    int first = -1, last = -1;
    for (int x = 0; x < 300; ++x) {
      // Looks at a strip one pixel wide over the field's full height of 50 pixels, so a column
      // counts as soon as the colour appears anywhere in it.
      if (frame.CountPixels(Kiln::RectF{static_cast<float>(x), 910, 1, 50}, color, 24) == 0) continue;
      if (first < 0) first = x;
      last = x;
    }
    return {first, last};
  }
  // Sets the text before activating, so the select-all that comes with focus covers the new text.
  void Focus(const std::string& text) {
    field->SetText(text);
    field->ActivateInputField();
    ASSERT_TRUE(field->IsFocused());
  }

  const Kiln::Color Dark = Kiln::Color::FromBytes(20, 20, 20);
  const Kiln::Color White = Kiln::Color::FromBytes(255, 255, 255);
  const Kiln::Color Selection = Kiln::Color::FromBytes(0, 90, 255);
  InputField* field = nullptr;
  Text* label = nullptr;
};

TEST_F(InputFieldTest, CaretBlinksRightOfTheTextOnlyWhileFocused) {
  field->SetText("abc");
  Kiln::FrameImage frame = Draw();
  // The reference for the rest of the test: the same three letters without a caret, compared again
  // once the caret is hidden and once focus is gone.
  const auto textOnly = Columns(frame, White);
  ASSERT_GE(textOnly.first, 0) << "the label is drawn";

  field->ActivateInputField();
  TextInputQueue::PushKey(Kind::End);  // drop the select-all so the caret stands alone
  StepFrames(1);
  ASSERT_TRUE(field->IsCaretShown());
  frame = Draw();
  const auto withCaret = Columns(frame, White);
  EXPECT_EQ(withCaret.first, textOnly.first);
  EXPECT_GT(withCaret.second, textOnly.second) << "caret pixels right of the last glyph";
  // An upper bound as well as a lower one: the caret has to sit close behind the last glyph, not
  // just somewhere to the right.
  EXPECT_LT(withCaret.second, textOnly.second + 12);
  // The caret spans the line's height: a full column of white right of the text.
  EXPECT_GE(frame.CountPixels(Kiln::RectF{static_cast<float>(withCaret.second), 910, 1, 50}, White, 24), 20);

  // Blink: hidden in the second half-second, shown again after a full period, on unscaled time.
  Kiln::Time::SetTimeScale(0.0f);
  // Taken while the caret has just been seen, so the waits below are measured from the start of a
  // shown half.
  const float shownAt = Kiln::Time::UnscaledTime();
  // Steps frames until the given time since shownAt has passed. The limit of 600 frames ends the
  // loop if the unscaled clock should stand still at time scale 0.
  auto stepUntil = [&](float seconds) {
    for (int i = 0; i < 600 && Kiln::Time::UnscaledTime() - shownAt < seconds; ++i) StepFrames(1);
  };
  // CaretBlinkSeconds is half a period: the caret is hidden after one, shown after two and hidden
  // again after three. The extra 0.05 moves the check past the switch, so frame rounding cannot
  // land on the wrong side.
  stepUntil(InputField::CaretBlinkSeconds + 0.05f);
  EXPECT_FALSE(field->IsCaretShown());
  EXPECT_EQ(Columns(Draw(), White), textOnly) << "no caret pixels in the hidden half";
  stepUntil(2 * InputField::CaretBlinkSeconds + 0.05f);
  EXPECT_TRUE(field->IsCaretShown());
  // Typing restarts the blink shown.
  stepUntil(3 * InputField::CaretBlinkSeconds + 0.05f);
  ASSERT_FALSE(field->IsCaretShown());
  TextInputQueue::PushText("d");
  StepFrames(1);
  EXPECT_TRUE(field->IsCaretShown());
  Kiln::Time::SetTimeScale(1.0f);

  field->DeactivateInputField();
  EXPECT_FALSE(field->IsCaretShown());
  // The text became "abcd" when "d" was typed, so it is set back before comparing with the picture
  // of "abc".
  field->SetText("abc");
  EXPECT_EQ(Columns(Draw(), White), textOnly) << "unfocused: the text alone";
}

// With no glyphs in the label, the white pixels in the field can only be the caret, so their
// columns give its place and width directly.
TEST_F(InputFieldTest, EmptyFocusedFieldShowsTheCaretAtItsStart) {
  Focus("");
  const auto caret = Columns(Draw(), White);
  ASSERT_GE(caret.first, 0);
  EXPECT_LE(caret.first, 2);
  EXPECT_LE(caret.second - caret.first, 3) << "a thin bar, not text";
}

TEST_F(InputFieldTest, SelectionIsFilledBehindTheSelectedRangeOnly) {
  Focus("abcdef");
  // Focusing selects everything: the fill spans the whole text.
  Kiln::FrameImage frame = Draw();
  const auto all = Columns(frame, Selection);
  ASSERT_GE(all.first, 0);
  EXPECT_LE(all.first, 1);

  // Home, then shift+right twice: "ab" only.
  field->HandleInput({Key(Kind::Home), Key(Kind::Right, true), Key(Kind::Right, true)});
  frame = Draw();
  const auto part = Columns(frame, Selection);
  EXPECT_LE(part.first, 1);
  // The four letters left out must make a visible difference, so the fill has to end more than 10
  // pixels earlier than the full one.
  EXPECT_LT(part.second, all.second - 10) << "the fill ends at the selection's end";
  EXPECT_GT(part.second, 5);
  // The text is drawn over the fill: white glyph pixels inside the selected band.
  EXPECT_GT(frame.CountPixels(Kiln::RectF{0, 910, static_cast<float>(part.second), 50}, White, 24), 0);

  // Without shift, Right gives up the selection instead of extending it, so the fill must
  // disappear from the whole field.
  field->HandleInput({Key(Kind::Right)});
  EXPECT_EQ(Draw().CountPixels(Kiln::RectF{0, 910, 300, 50}, Selection, 24), 0) << "collapsed: no fill";
}

TEST_F(InputFieldTest, LongTextScrollsSoTheCaretStaysInsideTheField) {
  // Sixty wide letters need far more than the field's 300 pixels, so showing the caret at the end
  // is possible only by scrolling.
  Focus(std::string(60, 'w'));
  field->HandleInput({Key(Kind::End)});
  Kiln::FrameImage frame = Draw();
  EXPECT_GT(field->ScrollPixels(), 0.0f);
  const auto atEnd = Columns(frame, White);
  EXPECT_GE(atEnd.second, 290) << "caret at the right edge";
  // The strip from x 300 to 540 is the rest of the screen beside the field; white there would mean
  // the label is not clipped.
  EXPECT_EQ(frame.CountPixels(Kiln::RectF{300, 910, 240, 50}, White, 24), 0) << "nothing drawn past the field";

  field->HandleInput({Key(Kind::Home)});
  frame = Draw();
  EXPECT_EQ(field->ScrollPixels(), 0.0f);
  EXPECT_LE(Columns(frame, White).first, 2) << "caret back at the left edge";

  // Unfocused, a long text shows its start on one line, clipped to the field.
  field->DeactivateInputField();
  frame = Draw();
  EXPECT_EQ(field->ScrollPixels(), 0.0f);
  // Looks at the 50 rows directly above the field, where a wrapped line would show up.
  EXPECT_EQ(frame.CountPixels(Kiln::RectF{0, 860, 540, 50}, White, 24), 0) << "no second line above";
  EXPECT_EQ(frame.CountPixels(Kiln::RectF{300, 910, 240, 50}, White, 24), 0);
}

TEST_F(InputFieldTest, EditingKeysMoveSelectAndEdit) {
  // One row: the text to start from, the keys to send, then the expected text and positions. The
  // caret is listed apart from the selection because it may be at either end of it.
  struct Case {
    const char* name;
    const char* start;
    std::vector<TextInputEvent> keys;
    const char* text;
    size_t selectionStart, selectionEnd, caret;
  };
  // Rows start with everything selected. For "shift+left selects backwards", End puts the caret at
  // 4 and two extending steps take it to 2, giving the range 2 to 4 with the caret at its start.
  // In the row with the emoji, the literal is split before "b" because b is a hex digit and would
  // otherwise be read as part of the \x80 escape.
  const std::vector<Case> cases = {
      {"typing replaces the select-all", "abc", {Typed("x")}, "x", 1, 1, 1},
      {"left collapses to the selection start", "abc", {Key(Kind::Left)}, "abc", 0, 0, 0},
      {"right collapses to the selection end", "abc", {Key(Kind::Home), Key(Kind::Right, true), Key(Kind::Right)},
       "abc", 1, 1, 1},
      {"shift+left selects backwards", "abcd", {Key(Kind::End), Key(Kind::Left, true), Key(Kind::Left, true)},
       "abcd", 2, 4, 2},
      {"shift+home selects to the start", "abcd", {Key(Kind::End), Key(Kind::Left), Key(Kind::Home, true)},
       "abcd", 0, 3, 0},
      {"shift+end selects to the end", "abcd", {Key(Kind::Home), Key(Kind::Right), Key(Kind::End, true)},
       "abcd", 1, 4, 4},
      {"backspace erases one character before the caret", "abc", {Key(Kind::End), Key(Kind::Left),
       Key(Kind::Backspace)}, "ac", 1, 1, 1},
      {"delete erases one character after the caret", "abc", {Key(Kind::Home), Key(Kind::Delete)}, "bc", 0, 0, 0},
      {"backspace erases a selection", "abcd", {Key(Kind::End), Key(Kind::Left, true), Key(Kind::Left, true),
       Key(Kind::Backspace)}, "ab", 2, 2, 2},
      {"keys at the ends do nothing", "ab", {Key(Kind::Home), Key(Kind::Left), Key(Kind::Backspace), Key(Kind::End),
       Key(Kind::Right), Key(Kind::Delete)}, "ab", 2, 2, 2},
      {"a character of two UTF-16 units moves and erases whole", "a\xF0\x9F\x98\x80" "b",
       {Key(Kind::End), Key(Kind::Left), Key(Kind::Left, true), Key(Kind::Backspace)}, "ab", 1, 1, 1},
      {"select-all after a move", "abc", {Key(Kind::Home), Key(Kind::SelectAll)}, "abc", 0, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one field, so this replaces whatever text and selection the previous row left
    // behind.
    Focus(c.start);
    field->HandleInput(c.keys);
    EXPECT_EQ(field->GetText(), c.text);
    EXPECT_EQ(field->SelectionStart(), c.selectionStart);
    EXPECT_EQ(field->SelectionEnd(), c.selectionEnd);
    EXPECT_EQ(field->CaretPosition(), c.caret);
  }
}

TEST_F(InputFieldTest, CopyCutAndPasteGoThroughTheClipboard) {
  // Leaves room for one more character after "hello", so pasting "he" adds just the "h".
  field->characterLimit = 6;
  Focus("hello");
  field->HandleInput({Key(Kind::Home), Key(Kind::Right, true), Key(Kind::Right, true), Key(Kind::Copy)});
  EXPECT_EQ(TextInputQueue::ClipboardText(), "he");
  EXPECT_EQ(field->GetText(), "hello") << "copy leaves the text";

  // End drops the selection first; otherwise the paste would replace the selected "he" instead of
  // adding to the text.
  field->HandleInput({Key(Kind::End), Key(Kind::Paste)});
  EXPECT_EQ(field->GetText(), "helloh") << "paste is cut to the character limit";

  // Home followed by an extending End selects the whole text without using SelectAll, so the cut
  // empties the field and puts all six characters on the clipboard.
  field->HandleInput({Key(Kind::Home), Key(Kind::End, true), Key(Kind::Cut)});
  EXPECT_EQ(field->GetText(), "");
  EXPECT_EQ(TextInputQueue::ClipboardText(), "helloh");

  // Copy with nothing selected keeps the clipboard; pasting line breaks keeps one line.
  field->HandleInput({Key(Kind::Copy)});
  EXPECT_EQ(TextInputQueue::ClipboardText(), "helloh");
  TextInputQueue::SetClipboardText("a\nb");
  field->HandleInput({Key(Kind::Paste)});
  EXPECT_EQ(field->GetText(), "ab");

  // An empty clipboard does not erase the selection it would replace.
  TextInputQueue::SetClipboardText("");
  // The selection is there to be lost: if an empty paste counted as a replacement, "ab" would be
  // erased.
  field->HandleInput({Key(Kind::SelectAll), Key(Kind::Paste)});
  EXPECT_EQ(field->GetText(), "ab");

  // The platform's clipboard replaces the local one.
  std::string system = "sys";
  // From here on, reading and writing go through these two callbacks. They hold the local string
  // by reference, so they are usable only while this test body runs.
  TextInputQueue::SetClipboard([&] { return system; }, [&](const std::string& t) { system = t; });
  // Copy writes "ab" into the string, End drops the selection, and Paste reads it back behind the
  // text: "abab", which is still within the limit of 6.
  field->HandleInput({Key(Kind::SelectAll), Key(Kind::Copy), Key(Kind::End), Key(Kind::Paste)});
  EXPECT_EQ(system, "ab");
  EXPECT_EQ(field->GetText(), "abab");
}

}  // namespace
}  // namespace Brindle
