// Layout is done here rather than by SDL_ttf's own wrapping because the game needs per-line metrics,
// inline icons and colour runs; SDL_ttf measures and renders single runs only.

#include "Engine/Render/TextEngine.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "Engine/Log.h"
#include "Engine/Render/FontCache.h"

namespace Kiln {
namespace {

// The UI face (fonts-inter), a clear sans with sturdy semibold strokes that stay legible at small sizes on a
// busy board; DejaVu Sans (fonts-dejavu-core) when Inter is not installed.
constexpr const char* UiFontPath = "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf";
constexpr const char* FallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Opening the file is the test for whether the preferred face is installed. FontState runs this
// once, when Fonts() is first called, so a font installed later is not noticed.
std::string DefaultFontPath() {
  std::FILE* probe = std::fopen(UiFontPath, "rb");
  if (probe == nullptr) return FallbackFontPath;
  std::fclose(probe);
  return UiFontPath;
}

// The process-wide font cache, keyed by whole pixel size only. The path is not part of the key, so
// every font in the map must come from the current path. The map owns the fonts it holds.
struct FontState {
  std::string path = DefaultFontPath();
  std::map<int, TTF_Font*> fonts;
  bool failureLogged = false;
  // The cache lives until the process ends; its fonts are closed with it, so nothing it opened is left behind.
  ~FontState() {
    for (auto& [size, font] : fonts) TTF_CloseFont(font);
  }
};

FontState& Fonts() {
  static FontState state;
  return state;
}

// One parsed piece of the text.
struct Piece {
  // A Break piece carries a colour too, but Layout does not use it.
  enum class Kind { Text, Break, Icon } kind = Kind::Text;
  std::string text;   // Text: UTF-8; Icon: the icon name
  Color color;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: std::tolower is undefined for negative values, which bytes of multi-byte
    // UTF-8 characters would be where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The result is a view into the caller's text, so it lives only as long as that text does.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  s = Trim(s);
  // The size test keeps a lone quote mark from counting as both its own opening and closing quote.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s = s.substr(1, s.size() - 2);
  }
  return s;
}

std::optional<Color> NamedColor(std::string_view name) {
  static const std::pair<const char*, Color> names[] = {
      {"white", Color{1, 1, 1, 1}},   {"black", Color{0, 0, 0, 1}},      {"red", Color{1, 0, 0, 1}},
      {"green", Color{0, 1, 0, 1}},   {"blue", Color{0, 0, 1, 1}},       {"yellow", Color{1, 0.92f, 0.016f, 1}},
      {"orange", Color{1, 0.5f, 0, 1}}, {"purple", Color{0.63f, 0.13f, 0.94f, 1}},
  };
  for (const auto& [n, c] : names) {
    if (EqualsIgnoreCase(name, n)) return c;
  }
  return std::nullopt;
}

void AppendText(std::vector<Piece>& pieces, std::string_view text, const Color& color) {
  if (text.empty()) return;
  // Text next to text of the same colour joins the previous piece, so a '<' that turned out not to
  // open a tag does not split its run.
  if (!pieces.empty() && pieces.back().kind == Piece::Kind::Text && pieces.back().color == color) {
    pieces.back().text.append(text);
    return;
  }
  pieces.push_back(Piece{Piece::Kind::Text, std::string(text), color});
}

// Splits text into runs, breaks and icons. Tags are matched case-insensitively.
std::vector<Piece> Parse(std::string_view text, const TextStyle& style) {
  std::vector<Piece> pieces;
  // Open colour tags form a stack. The style's colour sits at the bottom and is never popped, so
  // colors.back() is valid even after surplus closing tags.
  std::vector<Color> colors{style.color};
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      pieces.push_back(Piece{Piece::Kind::Break, {}, colors.back()});
      ++i;
      continue;
    }
    // Carriage returns are dropped, so a "\r\n" pair gives one break.
    if (c == '\r') {
      ++i;
      continue;
    }
    // A tag that is not recognised in full falls through to the plain text code below and shows up
    // literally, as does a '<' with no closing '>'.
    if (style.richText && c == '<') {
      size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        std::string_view tag = Trim(text.substr(i + 1, close - i - 1));
        if (EqualsIgnoreCase(tag, "br") || EqualsIgnoreCase(tag, "br/") || EqualsIgnoreCase(tag, "br /")) {
          pieces.push_back(Piece{Piece::Kind::Break, {}, colors.back()});
          i = close + 1;
          continue;
        }
        if (EqualsIgnoreCase(tag, "/color")) {
          if (colors.size() > 1) colors.pop_back();
          i = close + 1;
          continue;
        }
        if (tag.size() > 6 && EqualsIgnoreCase(tag.substr(0, 6), "color=")) {
          std::string_view value = Unquote(tag.substr(6));
          Color parsed;
          std::optional<Color> named = NamedColor(value);
          if (named) {
            colors.push_back(*named);
            i = close + 1;
            continue;
          }
          // A value that is neither a known name nor valid hex pushes nothing and leaves the tag
          // as visible text.
          if (!value.empty() && value.front() == '#' && Color::TryParseHex(value, parsed)) {
            colors.push_back(parsed);
            i = close + 1;
            continue;
          }
        }
        if (tag.size() > 7 && EqualsIgnoreCase(tag.substr(0, 7), "sprite ")) {
          std::string_view rest = Trim(tag.substr(7));
          if (rest.size() > 5 && EqualsIgnoreCase(rest.substr(0, 5), "name=")) {
            std::string_view name = Unquote(rest.substr(5));
            if (!name.empty()) {
              pieces.push_back(Piece{Piece::Kind::Icon, std::string(name), colors.back()});
              i = close + 1;
              continue;
            }
          }
        }
      }
    }
    // Plain text up to the next character that may start something else.
    size_t next = i + 1;
    while (next < text.size() && text[next] != '\n' && text[next] != '\r' && !(style.richText && text[next] == '<')) {
      ++next;
    }
    AppendText(pieces, text.substr(i, next - i), colors.back());
    i = next;
  }
  return pieces;
}

// Width in whole pixels of text drawn as one run. Empty text and a failed measurement both count
// as 0.
float MeasureWidth(TTF_Font* font, const std::string& text) {
  if (text.empty()) return 0.0f;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0.0f;
  return static_cast<float>(w);
}

// Reads the byte count from the lead byte: 0xC3 shifted right by 5 is 6, so 2 bytes; 0xE2 shifted
// by 4 is 0xE, so 3. A stray continuation byte counts as 1, and a sequence cut off by the end of s
// is clamped to what remains, so substr never runs past it.
size_t Utf8Length(std::string_view s, size_t at) {
  unsigned char c = static_cast<unsigned char>(s[at]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, s.size() - at);
}

// A fragment of a word (one colour) or an icon, or a space, as placed on a line.
struct Atom {
  std::string text;
  std::string icon;
  Color color;
  bool space = false;
  float width = 0.0f;
};

// Packs words into lines and appends each finished line to layout. Spaces wait in pendingSpaces
// until the next word shows whether they stay on this line, so a wrap can discard them. The caller
// must set the layout's fontAscent, fontDescent and lineAdvance first, since EndLine places lines
// with them, and must call Finish last or the open line is lost.
class LineBuilder {
 public:
  LineBuilder(TTF_Font* font, float wrapWidth, float iconWidth, TextLayout& layout)
      : font(font), wrapWidth(wrapWidth), iconWidth(iconWidth), layout(layout) {}

  void AddSpace(const Color& color) {
    Atom a;
    a.text = " ";
    a.color = color;
    a.space = true;
    a.width = MeasureWidth(font, a.text);
    pendingSpaces.push_back(std::move(a));
  }

  // A word is a run of fragments with no space between them. Fit is judged on the whole line as it would
  // be measured once laid out, so a width taken from the unwrapped layout always holds its line.
  void AddWord(std::vector<Atom> word) {
    if (word.empty()) return;
    bool wrapping = wrapWidth > 0.0f;
    // Only a line that already holds a word may be ended here; otherwise a wide first word would
    // leave a blank line above it. The comparison is strict, so a line exactly wrapWidth wide
    // still fits.
    if (wrapping && hasWord && MeasureWith(pendingSpaces, word) > wrapWidth) {
      EndLine();
      pendingSpaces.clear();
    }
    if (wrapping && MeasureWith(pendingSpaces, word) > wrapWidth) {
      // Too wide for any line: break it between characters.
      PlaceSpaces();
      BreakLongWord(word);
      return;
    }
    PlaceSpaces();
    for (Atom& a : word) Place(std::move(a));
    // Place added up the widths of single fragments, which kerning can make differ from the joined
    // run. Measuring the whole line again gives BreakLongWord a true starting position.
    x = MeasureWith({}, {});
  }

  // Unlike a wrap, an explicit break also ends a line without a word, so two breaks in a row leave
  // an empty line between them.
  void AddBreak() {
    PlaceSpaces();
    EndLine();
  }

  void Finish() {
    PlaceSpaces();
    // Text ending in a break gets a final empty line: "a\n" makes two lines. With no atoms and no
    // earlier line, nothing is added.
    if (!atoms.empty() || hasWord || !layout.lines.empty()) EndLine();
  }

 private:
  // Width of the line so far followed by spaces and word, measured run by run as EndLine does.
  float MeasureWith(const std::vector<Atom>& spaces, const std::vector<Atom>& word) const {
    float width = 0.0f;
    std::string run;
    // Points at the colour of an atom in one of the three vectors, none of which changes during
    // the call. Null means no run is open, as at the start or after an icon.
    const Color* runColor = nullptr;
    auto flush = [&] {
      width += MeasureWidth(font, run);
      run.clear();
    };
    auto add = [&](const Atom& a) {
      if (!a.icon.empty()) {
        flush();
        runColor = nullptr;
        width += a.width;
        return;
      }
      // Must split runs exactly where EndLine does, at colour changes and icons, or the fit test
      // would disagree with the final width.
      if (runColor == nullptr || !(*runColor == a.color)) flush();
      runColor = &a.color;
      run += a.text;
    };
    for (const Atom& a : atoms) add(a);
    for (const Atom& a : spaces) add(a);
    for (const Atom& a : word) add(a);
    flush();
    return width;
  }

  void PlaceSpaces() {
    for (Atom& a : pendingSpaces) Place(std::move(a));
    pendingSpaces.clear();
  }

  void Place(Atom a) {
    x += a.width;
    if (!a.space) hasWord = true;
    atoms.push_back(std::move(a));
  }

  void BreakLongWord(std::vector<Atom>& word) {
    for (Atom& fragment : word) {
      if (!fragment.icon.empty()) {
        // An icon cannot be split, so it moves to a new line when a word precedes it, and
        // otherwise is placed even if it is too wide.
        if (hasWord && x + fragment.width > wrapWidth) EndLine();
        Place(std::move(fragment));
        continue;
      }
      std::string_view rest = fragment.text;
      while (!rest.empty()) {
        // The longest prefix that fits (at least one character, so the loop always moves on).
        size_t taken = 0;
        float takenWidth = 0.0f;
        while (taken < rest.size()) {
          size_t step = Utf8Length(rest, taken);
          // The whole prefix is measured again for each added character, because kerning keeps
          // character widths from simply adding up.
          float w = MeasureWidth(font, std::string(rest.substr(0, taken + step)));
          // On a line without a word the first character is taken whatever its width. With
          // wrapWidth 50, x = 0 and characters 10 wide, five are taken, since a sixth would reach
          // 60.
          if (x + w > wrapWidth && (taken > 0 || hasWord)) break;
          taken += step;
          takenWidth = w;
        }
        // Not even one character fits after what is already on the line. EndLine clears hasWord,
        // so the next round is certain to take one.
        if (taken == 0) {
          EndLine();
          continue;
        }
        Atom piece;
        piece.text = std::string(rest.substr(0, taken));
        piece.color = fragment.color;
        piece.width = takenWidth;
        Place(std::move(piece));
        rest.remove_prefix(taken);
        // The line ends only while text remains. The last part stays on the open line, where the
        // following word may still join it.
        if (!rest.empty()) EndLine();
      }
    }
  }

  // Turns the collected atoms into a finished TextLine and resets the line state. pendingSpaces is
  // left alone, so callers must place or clear it themselves.
  void EndLine() {
    while (!atoms.empty() && atoms.back().space) atoms.pop_back();
    TextLine line;
    // Merge neighbouring runs of one colour so kerning and measuring see whole runs.
    for (Atom& a : atoms) {
      // Icons are never merged, and text after an icon starts a new item even when the colours
      // match.
      bool merge = a.icon.empty() && !line.items.empty() && line.items.back().iconName.empty() &&
                   line.items.back().color == a.color;
      if (merge) {
        line.items.back().text += a.text;
      } else {
        TextItem item;
        item.text = a.icon.empty() ? std::move(a.text) : std::string();
        item.iconName = a.icon;
        item.color = a.color;
        item.width = a.width;
        line.items.push_back(std::move(item));
      }
    }
    float cursor = 0.0f;
    for (TextItem& item : line.items) {
      item.x = cursor;
      // The width copied from the first atom is out of date once others were merged in, so text is
      // measured again; icons keep theirs.
      if (item.iconName.empty()) item.width = MeasureWidth(font, item.text);
      cursor += item.width;
    }
    line.width = cursor;
    float index = static_cast<float>(layout.lines.size());
    // Heights run downwards from 0 at the top of the first line. With ascent 20, descent 5 and
    // advance 30, the second line has ascender -30, baseline -50 and descender -55.
    line.ascender = -index * layout.lineAdvance;
    line.baseline = line.ascender - layout.fontAscent;
    line.descender = line.baseline - layout.fontDescent;
    layout.lines.push_back(std::move(line));
    atoms.clear();
    x = 0.0f;
    hasWord = false;
  }

  TTF_Font* font;
  float wrapWidth;
  float iconWidth;
  TextLayout& layout;
  std::vector<Atom> atoms;
  std::vector<Atom> pendingSpaces;
  // Width of the open line, where BreakLongWord starts fitting characters.
  float x = 0.0f;
  // True once the open line holds anything but spaces.
  bool hasWord = false;
};

}  // namespace

// From the top of the first line to the bottom of line n, so spacing after the last line is not
// counted. With ascent 20, descent 5 and advance 30, two lines give 55. An n beyond the line count
// means all lines.
float TextLayout::HeightOfLines(int n) const {
  n = std::min(n, LineCount());
  if (n <= 0) return 0.0f;
  return lines[0].ascender - lines[n - 1].descender;
}

// Sizes are rounded to whole pixels, at least 1, so 16.6 and 17.4 share the font opened at 17. The
// cache owns the result: callers must not close it, nor keep it past CloseFonts or SetFontPath.
// Returns nullptr on failure.
TTF_Font* FontAtPixelSize(float fontSize) {
  FontState& state = Fonts();
  int pixels = std::max(1, static_cast<int>(std::lround(fontSize)));
  auto found = state.fonts.find(pixels);
  if (found != state.fonts.end()) return found->second;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    if (!state.failureLogged) Log::Error(std::string("[Render] cannot start the font engine: ") + TTF_GetError());
    state.failureLogged = true;
    return nullptr;
  }
  TTF_Font* font = TTF_OpenFont(state.path.c_str(), pixels);
  if (font == nullptr) {
    // A failure is not cached, so each later call tries again, but only the first is logged until
    // SetFontPath resets the flag.
    if (!state.failureLogged) {
      Log::Error("[Render] cannot open font " + state.path + ": " + TTF_GetError());
    }
    state.failureLogged = true;
    return nullptr;
  }
  state.fonts[pixels] = font;
  return font;
}

// Measures text as one literal run: tags are not parsed and nothing wraps. The width is that of
// the rounded pixel size, without scaling back to fontSize.
float TextEngine::AdvanceWidth(std::string_view text, float fontSize) {
  if (text.empty()) return 0.0f;
  TTF_Font* font = FontAtPixelSize(fontSize);
  if (font == nullptr) return 0.0f;
  const std::string run(text);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, run.c_str(), &w, &h) != 0) return 0.0f;
  return static_cast<float>(w);
}

void TextEngine::SetFontPath(const std::string& path) {
  // The cache is keyed by size alone, so fonts from the old path have to go first or they would
  // still be returned.
  CloseFonts();
  Fonts().path = path;
  Fonts().failureLogged = false;
}

void TextEngine::CloseFonts() {
  for (auto& [size, font] : Fonts().fonts) TTF_CloseFont(font);
  // Emptying the map lets fonts be reopened on demand and keeps the FontState destructor from
  // closing them a second time.
  Fonts().fonts.clear();
}

// Parses the text into pieces, regroups them into words and spaces, and lets LineBuilder form the
// lines. Empty text or a font that cannot be opened gives a layout without lines.
TextLayout TextEngine::Layout(std::string_view text, const TextStyle& style, float wrapWidth) {
  TextLayout layout;
  TTF_Font* font = FontAtPixelSize(style.fontSize);
  if (font == nullptr || text.empty()) return layout;
  float fontSize = std::max(1.0f, style.fontSize);
  // The font is opened at whole pixels. Lines break where they would at the exact size, so a label that
  // fits its box at one screen size does not wrap at a size whose rounding happens to go up.
  if (wrapWidth > 0.0f) wrapWidth *= static_cast<float>(std::max(1L, std::lround(fontSize))) / fontSize;
  layout.fontAscent = static_cast<float>(TTF_FontAscent(font));
  // SDL_ttf reports the descent as a negative number; it is stored here as a positive distance
  // below the baseline.
  layout.fontDescent = static_cast<float>(-TTF_FontDescent(font));
  // lineSpacing is in hundredths of the font size: 10 at size 20 adds 2 pixels per line.
  layout.lineAdvance = static_cast<float>(TTF_FontLineSkip(font)) + style.lineSpacing * 0.01f * fontSize;
  // LineBuilder takes a width of 0 as no wrapping.
  if (!style.wrap) wrapWidth = 0.0f;
  float iconWidth = layout.fontAscent * 0.9f + fontSize * 0.1f;

  LineBuilder builder(font, wrapWidth, iconWidth, layout);
  // Collects fragments across pieces until a space or break. A word whose colour changes midway,
  // or an icon touching text, therefore wraps as one unit.
  std::vector<Atom> word;
  auto flushWord = [&] {
    builder.AddWord(std::move(word));
    // A moved-from vector has no guaranteed contents, so it is cleared before reuse. Flushing an
    // empty word is harmless, as AddWord ignores it.
    word.clear();
  };
  for (const Piece& piece : Parse(text, style)) {
    switch (piece.kind) {
      case Piece::Kind::Break:
        flushWord();
        builder.AddBreak();
        break;
      case Piece::Kind::Icon: {
        Atom icon;
        icon.icon = piece.text;
        icon.color = piece.color;
        icon.width = iconWidth;
        word.push_back(std::move(icon));
        break;
      }
      case Piece::Kind::Text: {
        size_t i = 0;
        const std::string& s = piece.text;
        while (i < s.size()) {
          // A tab is laid out as a single space.
          if (s[i] == ' ' || s[i] == '\t') {
            flushWord();
            builder.AddSpace(piece.color);
            ++i;
            continue;
          }
          size_t end = i;
          while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
          Atom fragment;
          fragment.text = s.substr(i, end - i);
          fragment.color = piece.color;
          fragment.width = MeasureWidth(font, fragment.text);
          word.push_back(std::move(fragment));
          i = end;
        }
        break;
      }
    }
  }
  // No space or break follows the last word, so it has to be handed over before Finish closes the
  // line.
  flushWord();
  builder.Finish();
  for (const TextLine& line : layout.lines) layout.width = std::max(layout.width, line.width);
  layout.height = layout.HeightOfLines(layout.LineCount());
  return layout;
}

PointF TextEngine::PreferredSize(std::string_view text, const TextStyle& style) {
  // A wrap width of 0 leaves only the breaks in the text itself, so the width is that of the
  // longest such line.
  TextLayout layout = Layout(text, style, 0.0f);
  return PointF{layout.width, layout.height};
}

// Runs a full layout on each call, as LineCount does; a caller needing both values can call Layout
// once.
float TextEngine::WrappedHeight(std::string_view text, const TextStyle& style, float width) {
  return Layout(text, style, width).height;
}

int TextEngine::LineCount(std::string_view text, const TextStyle& style, float width) {
  return Layout(text, style, width).LineCount();
}

// Reuses Parse, so exactly what Layout would treat as a tag under a default style is removed.
// Break tags become newlines, icons leave nothing, and unrecognised tags stay as text.
std::string TextEngine::StripTags(std::string_view text) {
  TextStyle style;
  std::string out;
  for (const Piece& piece : Parse(text, style)) {
    if (piece.kind == Piece::Kind::Text) out += piece.text;
    if (piece.kind == Piece::Kind::Break) out += '\n';
  }
  return out;
}

}  // namespace Kiln
