#pragma once
// Text layout and measurement over SDL_ttf (Inter SemiBold by default, DejaVu Sans without it), with a small rich-text subset:
//   <color=#RRGGBB> … </color>   (also #RGB and #RRGGBBAA; nests)
//   <br>                          a line break (as is "\n")
//   <sprite name=coin>            a small named icon drawn inline (see IconRegistry; quotes allowed)
// Unknown or malformed tags are shown as plain text. With rich text off, every character is shown as is.
//
// Units: font sizes and every measurement are pixels (the font's em size equals fontSize). Vertical
// line metrics are measured upwards from the top of the text block, the way UI layout code expects:
// the first line's ascender is 0, every descender and baseline is negative, and the block height is
// Ascender(first line) − Descender(last line).
//
// Wrapping breaks at spaces; a word wider than the width is broken between characters. A width of 0 or
// less means no wrapping (only explicit breaks start lines). Fonts are set at whole pixels; line breaks are
// chosen as at the exact size, so a wrapped line may be a fraction of a percent wider than the width.
//
// Main thread only (SDL_ttf is not thread-safe). Fonts are opened lazily and kept for the process.
// When the font cannot be opened the error is logged once and text measures as empty.

#include <string>
#include <string_view>
#include <vector>

#include "Engine/Render/RenderTypes.h"

namespace Kiln {

// How a piece of text is set.
struct TextStyle {
  float fontSize = 36.0f;                          // pixels, at least 1
  Color color;                                     // colour of text outside <color> tags
  HorizontalAlign horizontalAlign = HorizontalAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
  bool wrap = true;                                // break lines at the box width
  bool richText = true;                            // interpret the tags above
  float lineSpacing = 0.0f;                        // extra space between lines, hundredths of fontSize
  int maxLines = 0;                                // lines shown at most; 0 or less: no limit
};

// One laid-out piece of a line: a text run in one colour, or an inline icon.
struct TextItem {
  std::string text;          // UTF-8; empty for an icon
  std::string iconName;      // set for an icon
  Color color;
  float x = 0.0f;            // from the line's left edge, pixels
  float width = 0.0f;
};

// One laid-out line.
struct TextLine {
  std::vector<TextItem> items;
  float width = 0.0f;        // without trailing spaces
  float ascender = 0.0f;     // top of the line, upwards from the block top (≤ 0)
  float baseline = 0.0f;     // ascender − font ascent
  float descender = 0.0f;    // baseline − font descent (bottom of the line)
};

// The result of laying text out at one width.
struct TextLayout {
  std::vector<TextLine> lines;   // every line, including those past maxLines
  float width = 0.0f;            // widest line
  float height = 0.0f;           // Ascender(first) − Descender(last); 0 without lines
  float lineAdvance = 0.0f;      // distance between baselines
  float fontAscent = 0.0f;
  float fontDescent = 0.0f;      // positive

  int LineCount() const { return static_cast<int>(lines.size()); }
  // Height of the first n lines (n clamped to the line count): Ascender(0) − Descender(n − 1).
  float HeightOfLines(int n) const;
};

class TextEngine {
 public:
  // Lays text out at wrapWidth (≤ 0: no wrapping; also none when style.wrap is false).
  static TextLayout Layout(std::string_view text, const TextStyle& style, float wrapWidth);
  // Width and height of the text without wrapping (only explicit breaks), pixels.
  static PointF PreferredSize(std::string_view text, const TextStyle& style);
  // Height of the text wrapped at width, all lines counted.
  static float WrappedHeight(std::string_view text, const TextStyle& style, float width);
  // Number of lines of the text wrapped at width.
  static int LineCount(std::string_view text, const TextStyle& style, float width);

  // The text without its rich-text tags (icons removed, <br> as "\n").
  static std::string StripTags(std::string_view text);

  // Replaces the font file (default: Inter SemiBold of fonts-inter, else DejaVu Sans of fonts-dejavu-core);
  // closes fonts already open.
  static void SetFontPath(const std::string& path);
  // Width in pixels of text set as one run (no tags, no wrapping), trailing spaces included: where a caret
  // after the text stands. 0 when the font cannot be opened.
  static float AdvanceWidth(std::string_view text, float fontSize);
  // Closes every open font (tests, shutdown).
  static void CloseFonts();
};

}  // namespace Kiln
