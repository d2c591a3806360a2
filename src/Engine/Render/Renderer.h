#pragma once
// The renderer: an SDL window with its SDL_Renderer, or — headless — SDL's software renderer drawing into
// an offscreen surface. Both use the same drawing code, so a headless screenshot shows what the window
// shows. Headless needs no display (it works with SDL_VIDEODRIVER=dummy or no video at all).
//
// Drawing is immediate, in screen-space pixels (origin top-left, y down), between BeginFrame and
// EndFrame. Shapes are filled by spans of whole pixels (a pixel is covered when its centre is inside);
// there is no anti-aliasing. A colour with alpha 1 is drawn without blending (fast path); alpha below 1
// blends over what is there; alpha 0 draws nothing.
//
// Ownership: the caller owns the Renderer; textures and the text cache it makes die with it.
// Threading: main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/ScreenAffine.h"
#include "Engine/Render/ScreenShape.h"
#include "Engine/Render/SpanRasterizer.h"
#include "Engine/Render/TextEngine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace Kiln {

class Texture;

// How the window is made.
struct WindowOptions {
  std::string title = "Velmora";
  int width = 540;       // pixels; portrait by default
  int height = 960;
  bool resizable = true;
};

// A copy of the output's pixels (8-bit RGBA), for tests and screenshots.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;   // row by row, top row first, 4 bytes per pixel

  // The pixel at (x, y); transparent black outside the image.
  Color At(int x, int y) const;
  // Number of pixels in rect (clamped to the image) whose colour is within tolerance (per channel, 0 … 255)
  // of color; alpha is ignored.
  int CountPixels(const RectF& rect, const Color& color, int tolerance = 8) const;
  // Number of pixels in rect that differ from color by more than tolerance in some channel.
  int CountPixelsNot(const RectF& rect, const Color& color, int tolerance = 8) const;
};

class Renderer {
 public:
  // A renderer drawing into an offscreen surface of width × height pixels. nullptr and error on failure.
  static std::unique_ptr<Renderer> CreateHeadless(int width, int height, std::string* error = nullptr);
  // A window with its renderer. nullptr and error on failure (for example no display).
  static std::unique_ptr<Renderer> CreateWindowed(const WindowOptions& options, std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Output size in pixels (follows the window when it is resized).
  int Width() const;
  int Height() const;
  bool IsHeadless() const { return window == nullptr; }
  // True when presenting a frame waits for the display (vsync); never headless.
  bool PresentsWithVsync() const { return vsync; }
  // The refresh rate of the window's display in Hz, or 0 when unknown (and headless).
  int DisplayRefreshRate() const;
  // The window, or nullptr when headless (the platform layer reads its id and size).
  SDL_Window* Window() const { return window; }
  // The SDL renderer underneath (engine use).
  SDL_Renderer* Handle() const { return renderer; }
  // Frames ended so far.
  uint64_t FrameCount() const { return frameCount; }

  // Starts a frame: resets the clip rectangle and fills the whole output with clearColor.
  void BeginFrame(const Color& clearColor);
  // Ends the frame: shows it in the window (headless: keeps it in the surface) and forgets text textures
  // not drawn for a while. In windowed mode capture the frame before EndFrame; headless, any time.
  void EndFrame();

  // Writes the current frame as a PNG file. False and error when it cannot be read or written.
  bool SavePng(const std::string& path, std::string* error = nullptr);
  // The current frame's pixels.
  FrameImage Capture();

  // Limits drawing to rect (pixels) until ClearClip or the next frame.
  void SetClip(const RectF& rect);
  void ClearClip();
  // The clip in effect (the whole output when none is set).
  RectF Clip() const;

  // Maps every following shape, texture and text through transform (a turn of UI or world text) until
  // ClearTransform or the next frame. The clip rectangle stays in plain screen pixels.
  void SetTransform(const ScreenAffine& transform);
  void ClearTransform();
  // The transform in effect (the identity when none is set).
  const ScreenAffine& Transform() const { return transform; }

  // ---- Shapes ----
  void FillRect(const RectF& rect, const Color& color);
  // Any simple or self-touching polygon, convex or concave (non-zero winding).
  void FillPolygon(std::span<const PointF> points, const Color& color);
  void FillCircle(PointF center, float radius, const Color& color);
  // The band between innerRadius and outerRadius.
  void FillRing(PointF center, float outerRadius, float innerRadius, const Color& color);
  // Corner radius limited to half the smaller side; 0 or less gives square corners.
  void FillRoundedRect(const RectF& rect, float cornerRadius, const Color& color);
  // A line of the given thickness (pixels, at least 1) with square ends at a and b.
  void DrawLine(PointF a, PointF b, float thickness, const Color& color);
  // A rectangle's outline, thickness pixels wide, inside the rectangle.
  void DrawRectOutline(const RectF& rect, float thickness, const Color& color);
  // Fills any screen shape, with the mask shapes cut out of it (CutOut) or keeping only what lies inside
  // them (KeepInside). Masks cut this shape only; what was drawn before shows through a cut.
  void FillShape(const ScreenShape& shape, const Color& color,
                 std::span<const ScreenShape* const> masks = {}, MaskMode mode = MaskMode::None);

  // ---- Textures ----
  // Draws the part src of texture (pixels of the texture; nullptr: all of it) into dst, multiplied by tint.
  void DrawTexture(const Texture& texture, const RectF* src, const RectF& dst, const Color& tint = Color{});
  // Nine-slice: the texture's corners (border pixels of the texture on every side) are drawn borderOnScreen
  // pixels wide and tall, the edges stretch along one axis and the centre along both. borderOnScreen is
  // limited to half of dst's smaller side.
  void DrawNineSlice(const Texture& texture, int border, const RectF& dst, float borderOnScreen,
                     const Color& tint = Color{});
  // The shared rounded sprite: 34 × 34 white texture, alpha = 255 · clamp(16.5 − √(dx² + dy²), 0, 1)
  // (dx = max(|column + 0.5 − 17| − 1, 0), dy likewise), 16-pixel border. Made once per renderer.
  const Texture& RoundedSprite();
  // dst as a rounded rectangle through the rounded sprite's nine-slice, corners cornerRadius pixels.
  // cornerRadius ≤ 0 fills a plain rectangle.
  void DrawRoundedSprite(const RectF& dst, float cornerRadius, const Color& color);

  // ---- Text ----
  // Draws text laid out at box.w (when style.wrap) and placed in box by the style's alignments. Lines past
  // style.maxLines are not drawn. Text is not clipped to box (use SetClip). The rendered text is cached by
  // its content and style, so a label drawn every frame costs one texture copy.
  void DrawText(std::string_view text, const RectF& box, const TextStyle& style);
  // Draws a named icon into box (see IconRegistry); false when the name is unknown.
  bool DrawIcon(std::string_view name, const RectF& box, const Color& tint = Color{});
  // Cached text textures right now (tests).
  size_t CachedTextCount() const { return textCache.size(); }

 private:
  struct CachedText;
  Renderer() = default;
  bool Init(std::string* error);
  void FillPixelRects(const Color& color);
  void FillSurfaceRects(const Color& color);
  void ApplyDrawColor(const Color& color);
  CachedText* FindOrBuildText(std::string_view text, const TextStyle& style, float wrapWidth);
  void DropStaleText();

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;       // headless target
  bool vsync = false;
  void DrawTextureTransformed(const Texture& texture, const RectF& src, const RectF& dst, const Color& tint);

  ScreenAffine transform;
  bool transformSet = false;
  bool clipSet = false;
  RectF clip;
  uint64_t frameCount = 0;
  SpanRasterizer rasterizer;
  std::vector<PixelRect> pixelRects;
  std::unique_ptr<Texture> roundedSprite;
  std::unordered_map<std::string, std::unique_ptr<CachedText>> textCache;
};

}  // namespace Kiln
