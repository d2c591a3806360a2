#pragma once
// The renderer: draws every frame in software into a frame held in memory — headless, that frame is the
// output; in a window it is uploaded to a texture of the window's SDL renderer and presented. Both use the
// same drawing code on the same frame, so a headless screenshot has exactly the pixels the window shows,
// and headless needs no display (it works with SDL_VIDEODRIVER=dummy or no video at all).
//
// Drawing is immediate-mode, in screen-space pixels (origin top-left, y down), between BeginFrame and
// EndFrame. Shapes are anti-aliased: each pixel takes the exact fraction of its square that a shape covers
// (SpanRasterizer.h). Fully covered pixels of an opaque colour are written without blending (fast path);
// edges and colours with alpha below 1 blend over what is there; alpha 0 draws nothing.
//
// A still screen costs almost nothing: the calls of a frame are recorded and carried out at EndFrame (or
// when the frame is read), and a frame whose calls equal the previous frame's is neither drawn again nor
// uploaded nor presented — its pixels are already there. A frame that changed only after its first calls (planks
// moving over a still board) starts from a copy of the pixels those calls made last time.
//
// Ownership: the caller owns the Renderer; the text cache it makes dies with it.
// Threading: main thread only; big frames are drawn on helper threads the renderer owns, and are whole when
// EndFrame (or a read) returns.

#include <atomic>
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
struct SDL_Texture;
union SDL_Event;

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
  static std::unique_ptr<Renderer> CreateHeadless(int width, int height, std::string& error);
  // A window with its renderer. nullptr and error on failure (for example no display).
  static std::unique_ptr<Renderer> CreateWindowed(const WindowOptions& options, std::string& error);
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
  // Frames ended so far.
  uint64_t FrameCount() const { return frameCount; }
  // Frames that were drawn (not skipped as equal to the one before) and, in a window, uploaded.
  uint64_t FramesDrawn() const { return framesDrawn; }
  // Frames shown in the window (0 headless): drawn ones, and a still one after the window was uncovered.
  uint64_t FramesPresented() const { return framesPresented; }

  // Starts a frame: resets the clip rectangle and the transform and fills the whole output with clearColor.
  // In a window, the frame follows the window's size in pixels.
  void BeginFrame(const Color& clearColor);
  // Ends the frame: draws what was recorded unless it equals the previous frame, shows it in the window
  // when it changed, and forgets text textures not drawn for a while.
  void EndFrame();
  // The window's contents were lost (uncovered, restored): the next EndFrame presents again even when the
  // frame did not change.
  void InvalidatePresentation() { presentationStale = true; }
  // The next frame is drawn in full, every call of it, even when it equals the previous one (benchmarks, tests).
  void RedrawNextFrame();

  // Writes the current frame (what has been drawn so far) as a PNG file. False and error when it cannot be
  // read or written.
  bool SavePng(const std::string& path, std::string& error);
  // The current frame's pixels: everything drawn so far, in a window or headless alike.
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

  // Anti-aliasing is on unless switched off: then a pixel is covered wholly when its centre lies inside a
  // shape (crisp, cheapest; comparisons and pixel-exact checks).
  void SetAntiAliasing(bool on) { antiAliasing = on; }
  bool AntiAliasing() const { return antiAliasing; }
  // Threads that draw a big frame, in bands of rows (1: the calling thread alone). By default as many as
  // the machine has cores, up to 4. The pixels are the same for any number.
  void SetDrawingThreads(int count);
  int DrawingThreads() const { return drawingThreads; }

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

  // Fills shape where it lies inside the union of keepInside (no limit when empty) and outside the union of
  // cutOut: a bevel's band, a shadow that stays off its own shape, a face inside a hole-cut plank.
  void FillShapeMasked(const ScreenShape& shape, const Color& color, std::span<const ScreenShape* const> keepInside,
                       std::span<const ScreenShape* const> cutOut = {});
  // Fills shape with texture repeated across the plane: texel (u, v) lands at screenFromTexture(u, v) on
  // screen, multiplied by tint; the cutOut shapes are left out (a grained board, a patterned plank).
  void FillShapeTextured(const ScreenShape& shape, const Texture& texture, const ScreenAffine& screenFromTexture,
                         const Color& tint, std::span<const ScreenShape* const> cutOut = {});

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
  struct Command;
  struct Frame;
  struct Painter;
  class BandPool;
  Renderer();
  static int WatchWindowEvents(void* self, SDL_Event* event);
  bool ResizeFrame(int width, int height, std::string& error);
  PixelRect ClipPixels() const;
  void Record(Command command);
  // Draws the recorded calls not drawn yet; wholeFrame: the frame has ended, so what it shares with the last
  // one is known.
  void Flush(bool wholeFrame = false);
  void Execute(const Command& command, Painter& painter);
  void ExecuteFill(const Command& command, Painter& painter);
  void ExecuteBlit(const Command& command, Painter& painter);
  void FillSpans(const Color& color, Painter& painter);
  PixelRect BandClip(const PixelRect& clip, const Painter& painter) const;
  void LeavePoolOfParent();
  void BlitTexture(const Texture& texture, const RectF& src, const ScreenAffine& screenFromTexture, const Color& tint);
  bool StartFill(Command& command, const ScreenShape& shape, const Color& color) const;
  void AddMasks(std::vector<ScreenShape>& into, std::span<const ScreenShape* const> masks) const;
  bool StartBlit(Command& command, const Texture& texture, const RectF& src, const ScreenAffine& screenFromTexture,
                 const Color& tint) const;
  void Present();
  CachedText* FindOrBuildText(std::string_view text, const TextStyle& style, float wrapWidth);
  void DropStaleText();

  SDL_Window* window = nullptr;
  SDL_Renderer* presenter = nullptr;    // the window's renderer; it only shows the finished frame
  SDL_Texture* frameTexture = nullptr;  // the frame as the window's renderer holds it
  bool vsync = false;
  // Set from SDL's event watch too (the window was uncovered), hence atomic.
  std::atomic<bool> presentationStale{true};

  std::unique_ptr<Frame> frame;  // the pixels, 0xAARRGGBB, and what was recorded

  ScreenAffine transform;
  bool transformSet = false;
  bool antiAliasing = true;
  bool clipSet = false;
  RectF clip;
  uint64_t frameCount = 0;
  uint64_t framesDrawn = 0;
  uint64_t framesPresented = 0;
  int drawingThreads = 1;
  std::vector<std::unique_ptr<Painter>> painters;  // one per drawing thread, the calling thread's first
  std::unique_ptr<BandPool> pool;                  // started at the first frame drawn in bands
  std::unique_ptr<Texture> roundedSprite;
  std::unordered_map<std::string, std::unique_ptr<CachedText>> textCache;
};

}  // namespace Kiln
