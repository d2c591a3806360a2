/*
 * Tests text first as pure layout and then as drawn pixels. The layout tests call TextEngine
 * without a renderer and compare its sizes with each other, so they do not depend on the exact
 * glyph widths of a font. The drawing tests use a headless image of 400 by 200 whose frame is
 * already open when the test body starts, and count coloured pixels where text should and should
 * not be. Both groups cover the inline tags for colour, line break and sprite.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Render/IconRegistry.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/TextEngine.h"

namespace Kiln {
namespace {

const Color Background = Color::FromBytes(0, 0, 0);

// Leaves the other fields at their defaults. The tests rely on rich text being on by default.
TextStyle Sized(float size) {
  TextStyle style;
  style.fontSize = size;
  return style;
}

TEST(RenderTextTest, WrappingAndBreaksAddLinesAndHeight) {
  TextStyle style = Sized(30);
  const char* text = "The quick brown fox jumps over the lazy dog";
  PointF preferred = TextEngine::PreferredSize(text, style);
  EXPECT_GT(preferred.x, 300.0f);
  // A width of 0 turns wrapping off, so only explicit breaks start a new line.
  EXPECT_EQ(TextEngine::LineCount(text, style, 0), 1);

  // The extra pixel keeps a rounding difference from wrapping text that just fits.
  float wide = TextEngine::WrappedHeight(text, style, preferred.x + 1);
  float narrow = TextEngine::WrappedHeight(text, style, preferred.x / 2);
  float narrower = TextEngine::WrappedHeight(text, style, preferred.x / 4);
  EXPECT_FLOAT_EQ(wide, preferred.y);
  EXPECT_GT(narrow, wide);
  EXPECT_GT(narrower, narrow);

  TextLayout layout = TextEngine::Layout(text, style, preferred.x / 2);
  for (const TextLine& line : layout.lines) EXPECT_LE(line.width, preferred.x / 2);

  EXPECT_EQ(TextEngine::LineCount("one<br>two", style, 0), 2);
  // A newline character and both spellings of the tag count as the same break, so two breaks give
  // three lines.
  EXPECT_EQ(TextEngine::LineCount("one\ntwo<br/>three", style, 0), 3);
  EXPECT_GT(TextEngine::PreferredSize("one<br>two", style).y, TextEngine::PreferredSize("one two", style).y);
  // With rich text off the tag is ordinary text on one line.
  TextStyle plain = style;
  plain.richText = false;
  EXPECT_EQ(TextEngine::LineCount("one<br>two", plain, 0), 1);
}

TEST(RenderTextTest, LineMetricsStackDownwardsAndGiveTheHeightOfAnyLineCount) {
  TextStyle style = Sized(40);
  TextLayout layout = TextEngine::Layout("a<br>b<br>c", style, 0);
  ASSERT_EQ(layout.LineCount(), 3);
  // Vertical positions start at 0 at the top of the first line and grow upwards, so everything
  // below has a negative value. That is why the baseline is less than the ascender in the loop.
  EXPECT_FLOAT_EQ(layout.lines[0].ascender, 0.0f);
  for (const TextLine& line : layout.lines) {
    EXPECT_LT(line.baseline, line.ascender);
    EXPECT_LT(line.descender, line.baseline);
  }
  EXPECT_FLOAT_EQ(layout.lines[1].ascender - layout.lines[2].ascender, layout.lineAdvance);
  // The height runs from the top of the first line to the descender of the last one counted, not a
  // whole number of line advances.
  EXPECT_FLOAT_EQ(layout.HeightOfLines(2), layout.lines[0].ascender - layout.lines[1].descender);
  EXPECT_FLOAT_EQ(layout.HeightOfLines(3), layout.height);
  // Asking for more lines than the layout has gives the full height instead of adding empty lines.
  EXPECT_FLOAT_EQ(layout.HeightOfLines(9), layout.height);

  TextStyle spaced = style;
  spaced.lineSpacing = 50;  // half the font size more per line
  // Line spacing is in hundredths of the font size: 40 * 50 / 100 adds 20 per line.
  EXPECT_NEAR(TextEngine::Layout("a<br>b", spaced, 0).lineAdvance - layout.lineAdvance, 20.0f, 0.01f);
}

TEST(RenderTextTest, WordLongerThanTheWidthIsBrokenBetweenCharacters) {
  TextStyle style = Sized(30);
  // Measuring four letters gives a width that holds exactly four, so twelve letters without a
  // space must split into 4 + 4 + 4.
  float width = TextEngine::PreferredSize("WWWW", style).x;
  TextLayout layout = TextEngine::Layout("WWWWWWWWWWWW", style, width + 1);
  EXPECT_EQ(layout.LineCount(), 3);
  for (const TextLine& line : layout.lines) EXPECT_LE(line.width, width + 1);
  // Empty text has no lines at all, not one empty line.
  EXPECT_EQ(TextEngine::Layout("", style, 100).LineCount(), 0);
}

TEST(RenderTextTest, RichTagsAreParsedAndUnknownOnesStayText) {
  EXPECT_EQ(TextEngine::StripTags("<color=#ff0000>5</color> coins<br>now"), "5 coins\nnow");
  // The unknown tag stays as written, and so does a known tag whose colour can't be read.
  EXPECT_EQ(TextEngine::StripTags("a <b>b</b> <color=nope>c"), "a <b>b</b> <color=nope>c");
  EXPECT_EQ(TextEngine::StripTags("x<sprite name=\"coin\">y"), "xy");
  TextLayout layout = TextEngine::Layout("<color=#00FF00>go</color> on", Sized(20), 0);
  ASSERT_EQ(layout.LineCount(), 1);
  // A line is split into items where the colour changes. The space after the closing tag belongs
  // to the second item and must not be lost.
  ASSERT_EQ(layout.lines[0].items.size(), 2u);
  EXPECT_EQ(layout.lines[0].items[0].color, Color::FromBytes(0, 255, 0));
  EXPECT_EQ(layout.lines[0].items[1].text, " on");
}

class RenderTextDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    renderer = Renderer::CreateHeadless(400, 200, error);
    ASSERT_NE(renderer, nullptr) << error;
    // Opens the frame and clears it, so that a test can draw straight away.
    renderer->BeginFrame(Background);
  }
  std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderTextDrawTest, LabelIsDrawnInsideItsBoxInItsColours) {
  TextStyle style = Sized(32);
  style.color = Color::FromBytes(255, 255, 255);
  renderer->DrawText("Hello <color=#ff0000>red</color>", RectF{10, 10, 300, 50}, style);
  FrameImage frame = renderer->Capture();
  EXPECT_GT(frame.CountPixelsNot(RectF{10, 10, 300, 50}, Background), 100);
  // How many pixels the glyphs fill depends on the font, so the counts are low minimums that only
  // prove both colours are present.
  EXPECT_GT(frame.CountPixels(RectF{10, 10, 300, 50}, Color::FromBytes(255, 255, 255)), 20);
  EXPECT_GT(frame.CountPixels(RectF{10, 10, 300, 50}, Color::FromBytes(255, 0, 0)), 20);
  // The label's box ends at y 60, so nothing may appear from y 80 down.
  EXPECT_EQ(frame.CountPixelsNot(RectF{0, 80, 400, 120}, Background), 0);
}

TEST_F(RenderTextDrawTest, AlignmentAndLineLimitPlaceTheText) {
  TextStyle style = Sized(24);
  style.horizontalAlign = HorizontalAlign::Right;
  style.verticalAlign = VerticalAlign::Bottom;
  renderer->DrawText("hi", RectF{0, 0, 400, 200}, style);
  TextStyle limited = Sized(24);
  limited.maxLines = 1;
  // Uses the left half and the default alignment, so it stays clear of the first label in the
  // bottom right corner.
  renderer->DrawText("first<br>second", RectF{0, 0, 200, 200}, limited);
  FrameImage frame = renderer->Capture();
  EXPECT_GT(frame.CountPixelsNot(RectF{340, 160, 60, 40}, Background), 10);   // bottom right
  EXPECT_GT(frame.CountPixelsNot(RectF{0, 0, 200, 30}, Background), 10);      // first line shown
  // At size 24 a second line would fall within these rows.
  EXPECT_EQ(frame.CountPixelsNot(RectF{0, 30, 200, 60}, Background), 0);      // second line cut
}

TEST_F(RenderTextDrawTest, InlineIconsDrawThroughTheRegistry) {
  TextStyle style = Sized(40);
  renderer->DrawText("<sprite name=coin>", RectF{0, 0, 100, 60}, style);
  int calls = 0;
  IconRegistry::Register("test-star", [&](Renderer& r, const RectF& box, const Color&) {
    ++calls;
    r.FillRect(box, Color::FromBytes(0, 0, 255));
  });
  renderer->DrawText("x <sprite name=test-star>", RectF{200, 0, 200, 60}, style);
  FrameImage frame = renderer->Capture();
  // The registry outlives this test, while the callback refers to a local counter, so the entry
  // has to be removed before the test returns.
  IconRegistry::Unregister("test-star");
  EXPECT_GT(frame.CountPixels(RectF{0, 0, 100, 60}, Color{1.0f, 0.80f, 0.16f, 1}, 10), 30);  // gold coin
  // One sprite tag in one draw must call the icon's function once.
  EXPECT_EQ(calls, 1);
  EXPECT_GT(frame.CountPixels(RectF{200, 0, 200, 60}, Color::FromBytes(0, 0, 255)), 50);
  // An unknown name is reported by the return value.
  EXPECT_FALSE(renderer->DrawIcon("no-such-icon", RectF{0, 0, 10, 10}));
}

TEST_F(RenderTextDrawTest, TextTexturesAreReusedAndFreedWhenNoLongerDrawn) {
  TextStyle style = Sized(20);
  for (int frame = 0; frame < 5; ++frame) {
    renderer->BeginFrame(Background);
    renderer->DrawText("static label", RectF{0, 0, 200, 40}, style);
    renderer->EndFrame();
  }
  // Five frames with the same text and style share a single texture.
  EXPECT_EQ(renderer->CachedTextCount(), 1u);
  style.color = Color::FromBytes(255, 0, 0);  // another colour is another texture
  renderer->DrawText("static label", RectF{0, 0, 200, 40}, style);
  EXPECT_EQ(renderer->CachedTextCount(), 2u);
  // The test fixes no exact lifetime, only that 200 frames without drawing are enough to drop both
  // textures.
  for (int frame = 0; frame < 200; ++frame) {
    renderer->BeginFrame(Background);
    renderer->EndFrame();
  }
  EXPECT_EQ(renderer->CachedTextCount(), 0u);
}

}  // namespace
}  // namespace Kiln
