// Both modes draw through an SDL_Renderer: a window's renderer, or SDL's software renderer over an
// offscreen surface. Shapes go through the span rasteriser and reach SDL as batches of filled
// rectangles, which the software renderer fills with plain memory writes when the colour is opaque; that
// is why opaque colours are drawn without blending. Text is rendered once into a texture per distinct
// content and style, kept while it keeps being drawn.

#include "Engine/Render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <system_error>

#include "Engine/Log.h"
#include "Engine/Render/IconRegistry.h"
#include "Engine/Render/Texture.h"

namespace Kiln {

static_assert(sizeof(PixelRect) == sizeof(SDL_Rect) && offsetof(PixelRect, w) == offsetof(SDL_Rect, w),
              "PixelRect is passed to SDL as SDL_Rect");

namespace {

// Text textures not drawn for this many frames are freed.
constexpr uint64_t TextCacheIdleFrames = 120;
// Above this many cached texts, anything not drawn in the current frame is freed at frame end.
constexpr size_t TextCacheSoftLimit = 512;

struct IconPlacement {
  std::string name;
  RectF box;     // relative to the text block's top-left corner
  Color color;   // alpha multiplied by the style's alpha when drawn
};

int ChannelDistance(uint8_t a, float b) { return std::abs(static_cast<int>(a) - static_cast<int>(std::lround(std::clamp(b, 0.0f, 1.0f) * 255.0f))); }

}  // namespace

struct Renderer::CachedText {
  std::unique_ptr<Texture> texture;   // nullptr when the text has no visible glyphs
  float width = 0.0f;
  float height = 0.0f;
  std::vector<IconPlacement> icons;
  uint64_t lastUsedFrame = 0;
};

// ---- FrameImage ----

Color FrameImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color{0, 0, 0, 0};
  size_t i = (static_cast<size_t>(y) * width + x) * 4;
  return Color::FromBytes(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
}

namespace {

template <typename Match>
int CountIn(const FrameImage& image, const RectF& rect, Match match) {
  int x0 = std::max(0, static_cast<int>(std::floor(rect.x)));
  int y0 = std::max(0, static_cast<int>(std::floor(rect.y)));
  int x1 = std::min(image.width, static_cast<int>(std::ceil(rect.x + rect.w)));
  int y1 = std::min(image.height, static_cast<int>(std::ceil(rect.y + rect.h)));
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      if (match(p)) ++count;
    }
  }
  return count;
}

}  // namespace

int FrameImage::CountPixels(const RectF& rect, const Color& color, int tolerance) const {
  return CountIn(*this, rect, [&](const uint8_t* p) {
    return ChannelDistance(p[0], color.r) <= tolerance && ChannelDistance(p[1], color.g) <= tolerance &&
           ChannelDistance(p[2], color.b) <= tolerance;
  });
}

int FrameImage::CountPixelsNot(const RectF& rect, const Color& color, int tolerance) const {
  return CountIn(*this, rect, [&](const uint8_t* p) {
    return ChannelDistance(p[0], color.r) > tolerance || ChannelDistance(p[1], color.g) > tolerance ||
           ChannelDistance(p[2], color.b) > tolerance;
  });
}

// ---- Creation ----

std::unique_ptr<Renderer> Renderer::CreateHeadless(int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "headless output size must be positive, got " + std::to_string(width) + "x" +
                        std::to_string(height);
    return nullptr;
  }
  std::unique_ptr<Renderer> result(new Renderer());
  result->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (result->surface == nullptr) {
    if (error) *error = std::string("cannot create offscreen surface: ") + SDL_GetError();
    return nullptr;
  }
  result->renderer = SDL_CreateSoftwareRenderer(result->surface);
  if (result->renderer == nullptr) {
    if (error) *error = std::string("cannot create software renderer: ") + SDL_GetError();
    return nullptr;
  }
  return result;
}

std::unique_ptr<Renderer> Renderer::CreateWindowed(const WindowOptions& options, std::string* error) {
  if (options.width <= 0 || options.height <= 0) {
    if (error) *error = "window size must be positive, got " + std::to_string(options.width) + "x" +
                        std::to_string(options.height);
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("cannot start video: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Renderer> result(new Renderer());
  Uint32 flags = SDL_WINDOW_SHOWN | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
  result->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags);
  if (result->window == nullptr) {
    if (error) *error = std::string("cannot create window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Presenting in step with the display paces the frame loop for free; not every driver can.
  result->renderer = SDL_CreateRenderer(result->window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (result->renderer == nullptr) result->renderer = SDL_CreateRenderer(result->window, -1, 0);
  if (result->renderer == nullptr) {
    // Some drivers (dummy, bare framebuffers) offer only the window surface.
    result->renderer = SDL_CreateRenderer(result->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (result->renderer == nullptr) {
    if (error) *error = std::string("cannot create renderer: ") + SDL_GetError();
    return nullptr;  // the destructor closes the window and video
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(result->renderer, &info) == 0) result->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  return result;
}

Renderer::~Renderer() {
  textCache.clear();
  roundedSprite.reset();
  if (renderer) SDL_DestroyRenderer(renderer);
  if (surface) SDL_FreeSurface(surface);
  if (window) {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

int Renderer::DisplayRefreshRate() const {
  if (window == nullptr) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

int Renderer::Width() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  return w;
}

int Renderer::Height() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  return h;
}

// ---- Frames ----

void Renderer::BeginFrame(const Color& clearColor) {
  ClearClip();
  ClearTransform();
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, clearColor.R8(), clearColor.G8(), clearColor.B8(), clearColor.A8());
  SDL_RenderClear(renderer);
}

void Renderer::EndFrame() {
  if (window) {
    SDL_RenderPresent(renderer);
  } else {
    SDL_RenderFlush(renderer);
  }
  ++frameCount;
  DropStaleText();
}

FrameImage Renderer::Capture() {
  FrameImage image;
  SDL_RenderFlush(renderer);
  image.width = Width();
  image.height = Height();
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  // The clip also limits reading; read the whole output.
  SDL_Rect savedClip;
  bool hadClip = SDL_RenderIsClipEnabled(renderer);
  SDL_RenderGetClipRect(renderer, &savedClip);
  SDL_RenderSetClipRect(renderer, nullptr);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4) != 0) {
    Log::Error(std::string("[Render] cannot read frame pixels: ") + SDL_GetError());
    image = FrameImage{};
  }
  if (hadClip) SDL_RenderSetClipRect(renderer, &savedClip);
  return image;
}

bool Renderer::SavePng(const std::string& path, std::string* error) {
  FrameImage image = Capture();
  if (image.width == 0) {
    if (error) *error = "cannot read the frame";
    return false;
  }
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32,
                                                         image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (shot == nullptr) {
    if (error) *error = std::string("cannot wrap frame pixels: ") + SDL_GetError();
    return false;
  }
  // Written beside the target and renamed, so a reader never sees half a file.
  std::string temporary = path + ".tmp";
  int saved = IMG_SavePNG(shot, temporary.c_str());
  SDL_FreeSurface(shot);
  if (saved != 0) {
    if (error) *error = "cannot write " + path + ": " + IMG_GetError();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    if (error) *error = "cannot write " + path + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

// ---- Clip ----

void Renderer::SetClip(const RectF& rect) {
  clipSet = true;
  clip = rect;
  SDL_Rect r{static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(rect.y)),
             std::max(0, static_cast<int>(std::ceil(rect.x + rect.w)) - static_cast<int>(std::floor(rect.x))),
             std::max(0, static_cast<int>(std::ceil(rect.y + rect.h)) - static_cast<int>(std::floor(rect.y)))};
  SDL_RenderSetClipRect(renderer, &r);
}

void Renderer::ClearClip() {
  clipSet = false;
  SDL_RenderSetClipRect(renderer, nullptr);
}

RectF Renderer::Clip() const {
  if (clipSet) return clip;
  return RectF{0, 0, static_cast<float>(Width()), static_cast<float>(Height())};
}

// ---- Transform ----

void Renderer::SetTransform(const ScreenAffine& value) {
  transform = value;
  transformSet = !value.IsIdentity();
}

void Renderer::ClearTransform() {
  transform = ScreenAffine{};
  transformSet = false;
}

// ---- Shapes ----

void Renderer::ApplyDrawColor(const Color& color) {
  SDL_SetRenderDrawBlendMode(renderer, color.IsOpaque() ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, color.R8(), color.G8(), color.B8(), color.A8());
}

void Renderer::FillPixelRects(const Color& color) {
  if (pixelRects.empty()) return;
  if (surface != nullptr) {
    FillSurfaceRects(color);
  } else {
    ApplyDrawColor(color);
    SDL_RenderFillRects(renderer, reinterpret_cast<const SDL_Rect*>(pixelRects.data()),
                        static_cast<int>(pixelRects.size()));
  }
  pixelRects.clear();
}

// Headless: spans are written straight into the offscreen surface, which skips the renderer's per-rectangle
// command queue. Commands queued before (texture copies, clears) are flushed first so the order holds.
// The rectangles are already clipped to the output and the clip rectangle.
void Renderer::FillSurfaceRects(const Color& color) {
  SDL_RenderFlush(renderer);
  const Uint32 a = color.A8(), r = color.R8(), g = color.G8(), b = color.B8();
  uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
  const int pitch = surface->pitch;
  if (color.IsOpaque()) {
    const Uint32 value = (0xFFu << 24) | (r << 16) | (g << 8) | b;
    for (const PixelRect& rect : pixelRects) {
      for (int y = rect.y; y < rect.y + rect.h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(pixels + static_cast<size_t>(y) * pitch) + rect.x;
        std::fill_n(row, rect.w, value);
      }
    }
    return;
  }
  // Straight-alpha "over", as SDL's blend mode does it; v / 255 rounded is ((v + 128) * 257) >> 16.
  auto div255 = [](Uint32 v) { return ((v + 128) * 257) >> 16; };
  const Uint32 inverse = 255 - a;
  const Uint32 sr = r * a, sg = g * a, sb = b * a;
  for (const PixelRect& rect : pixelRects) {
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
      Uint32* row = reinterpret_cast<Uint32*>(pixels + static_cast<size_t>(y) * pitch) + rect.x;
      for (int x = 0; x < rect.w; ++x) {
        Uint32 d = row[x];
        Uint32 dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF, da = d >> 24;
        dr = div255(sr + dr * inverse);
        dg = div255(sg + dg * inverse);
        db = div255(sb + db * inverse);
        da = a + div255(da * inverse);
        row[x] = (da << 24) | (dr << 16) | (dg << 8) | db;
      }
    }
  }
}

void Renderer::FillShape(const ScreenShape& shape, const Color& color, std::span<const ScreenShape* const> masks,
                         MaskMode mode) {
  if (color.IsInvisible()) return;
  RectF c = Clip();
  int x0 = std::max(0, static_cast<int>(std::floor(c.x)));
  int y0 = std::max(0, static_cast<int>(std::floor(c.y)));
  int x1 = std::min(Width(), static_cast<int>(std::ceil(c.x + c.w)));
  int y1 = std::min(Height(), static_cast<int>(std::ceil(c.y + c.h)));
  if (x1 <= x0 || y1 <= y0) return;
  pixelRects.clear();
  if (transformSet) {
    const ScreenShape mapped = shape.Transformed(transform);
    std::vector<ScreenShape> mappedMasks;
    mappedMasks.reserve(masks.size());
    for (const ScreenShape* m : masks) mappedMasks.push_back(m->Transformed(transform));
    std::vector<const ScreenShape*> maskPointers;
    for (const ScreenShape& m : mappedMasks) maskPointers.push_back(&m);
    rasterizer.Rasterize(mapped, maskPointers, mode, PixelRect{x0, y0, x1 - x0, y1 - y0}, pixelRects);
  } else {
    rasterizer.Rasterize(shape, masks, mode, PixelRect{x0, y0, x1 - x0, y1 - y0}, pixelRects);
  }
  FillPixelRects(color);
}

void Renderer::FillRect(const RectF& rect, const Color& color) { FillShape(ScreenShape::Rect(rect), color); }

void Renderer::FillPolygon(std::span<const PointF> points, const Color& color) {
  if (points.size() < 3) return;
  FillShape(ScreenShape::Polygon(std::vector<PointF>(points.begin(), points.end())), color);
}

void Renderer::FillCircle(PointF center, float radius, const Color& color) {
  FillShape(ScreenShape::Circle(center, radius), color);
}

void Renderer::FillRing(PointF center, float outerRadius, float innerRadius, const Color& color) {
  FillShape(ScreenShape::Ring(center, outerRadius, innerRadius), color);
}

void Renderer::FillRoundedRect(const RectF& rect, float cornerRadius, const Color& color) {
  FillShape(ScreenShape::RoundedRect(rect, std::max(0.0f, cornerRadius)), color);
}

void Renderer::DrawLine(PointF a, PointF b, float thickness, const Color& color) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float length = std::sqrt(dx * dx + dy * dy);
  float half = std::max(1.0f, thickness) * 0.5f;
  if (length <= 1e-6f) {
    FillRect(RectF{a.x - half, a.y - half, 2 * half, 2 * half}, color);
    return;
  }
  float nx = -dy / length * half, ny = dx / length * half;
  PointF quad[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  FillPolygon(quad, color);
}

void Renderer::DrawRectOutline(const RectF& rect, float thickness, const Color& color) {
  float t = std::min({std::max(1.0f, thickness), rect.w * 0.5f, rect.h * 0.5f});
  if (t <= 0.0f) return;
  FillRect(RectF{rect.x, rect.y, rect.w, t}, color);
  FillRect(RectF{rect.x, rect.Bottom() - t, rect.w, t}, color);
  FillRect(RectF{rect.x, rect.y + t, t, rect.h - 2 * t}, color);
  FillRect(RectF{rect.Right() - t, rect.y + t, t, rect.h - 2 * t}, color);
}

// ---- Textures ----

void Renderer::DrawTexture(const Texture& texture, const RectF* src, const RectF& dst, const Color& tint) {
  if (tint.IsInvisible() || dst.w <= 0.0f || dst.h <= 0.0f) return;
  RectF full{0, 0, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())};
  RectF s = src ? *src : full;
  if (transformSet) {
    DrawTextureTransformed(texture, s, dst, tint);
    return;
  }
  if (clipSet) {
    float x0 = std::max(dst.x, clip.x), y0 = std::max(dst.y, clip.y);
    float x1 = std::min(dst.Right(), clip.Right()), y1 = std::min(dst.Bottom(), clip.Bottom());
    if (x1 <= x0 || y1 <= y0) return;
    if (x0 > dst.x || y0 > dst.y || x1 < dst.Right() || y1 < dst.Bottom()) {
      // The software renderer drops scaled copies that its clip cuts; a textured quad with texture
      // coordinates of the visible part is exact instead.
      auto u = [&](float x) { return (s.x + (x - dst.x) / dst.w * s.w) / full.w; };
      auto v = [&](float y) { return (s.y + (y - dst.y) / dst.h * s.h) / full.h; };
      SDL_Color c{tint.R8(), tint.G8(), tint.B8(), tint.A8()};
      SDL_SetTextureColorMod(texture.Handle(), 255, 255, 255);
      SDL_SetTextureAlphaMod(texture.Handle(), 255);
      SDL_Vertex quad[4] = {{{x0, y0}, c, {u(x0), v(y0)}},
                            {{x1, y0}, c, {u(x1), v(y0)}},
                            {{x0, y1}, c, {u(x0), v(y1)}},
                            {{x1, y1}, c, {u(x1), v(y1)}}};
      const int indices[6] = {0, 1, 2, 2, 1, 3};
      SDL_RenderGeometry(renderer, texture.Handle(), quad, 4, indices, 6);
      return;
    }
  }
  SDL_SetTextureColorMod(texture.Handle(), tint.R8(), tint.G8(), tint.B8());
  SDL_SetTextureAlphaMod(texture.Handle(), tint.A8());
  SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
  SDL_Rect si{static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.w), static_cast<int>(s.h)};
  SDL_RenderCopyF(renderer, texture.Handle(), src ? &si : nullptr, &d);
}

// A turned copy is a textured quad; the renderer clips geometry itself.
void Renderer::DrawTextureTransformed(const Texture& texture, const RectF& s, const RectF& dst, const Color& tint) {
  const float tw = static_cast<float>(texture.Width()), th = static_cast<float>(texture.Height());
  const float u0 = s.x / tw, v0 = s.y / th, u1 = (s.x + s.w) / tw, v1 = (s.y + s.h) / th;
  SDL_Color c{tint.R8(), tint.G8(), tint.B8(), tint.A8()};
  SDL_SetTextureColorMod(texture.Handle(), 255, 255, 255);
  SDL_SetTextureAlphaMod(texture.Handle(), 255);
  auto corner = [&](float x, float y, float u, float v) {
    const PointF p = transform.Apply(x, y);
    return SDL_Vertex{{p.x, p.y}, c, {u, v}};
  };
  SDL_Vertex quad[4] = {corner(dst.x, dst.y, u0, v0), corner(dst.Right(), dst.y, u1, v0),
                        corner(dst.x, dst.Bottom(), u0, v1), corner(dst.Right(), dst.Bottom(), u1, v1)};
  const int indices[6] = {0, 1, 2, 2, 1, 3};
  SDL_RenderGeometry(renderer, texture.Handle(), quad, 4, indices, 6);
}

void Renderer::DrawNineSlice(const Texture& texture, int border, const RectF& dst, float borderOnScreen,
                             const Color& tint) {
  if (dst.w <= 0.0f || dst.h <= 0.0f) return;
  int tw = texture.Width(), th = texture.Height();
  border = std::clamp(border, 0, std::min(tw, th) / 2);
  float b = std::clamp(borderOnScreen, 0.0f, std::min(dst.w, dst.h) * 0.5f);
  // Whole pixels on screen keep the slices from leaving seams or overlapping.
  float xs[4] = {std::round(dst.x), std::round(dst.x + b), std::round(dst.x + dst.w - b), std::round(dst.x + dst.w)};
  float ys[4] = {std::round(dst.y), std::round(dst.y + b), std::round(dst.y + dst.h - b), std::round(dst.y + dst.h)};
  float us[4] = {0, static_cast<float>(border), static_cast<float>(tw - border), static_cast<float>(tw)};
  float vs[4] = {0, static_cast<float>(border), static_cast<float>(th - border), static_cast<float>(th)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      RectF d{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
      RectF s{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
      if (d.w <= 0 || d.h <= 0 || s.w <= 0 || s.h <= 0) continue;
      DrawTexture(texture, &s, d, tint);
    }
  }
}

const Texture& Renderer::RoundedSprite() {
  if (!roundedSprite) {
    constexpr int Size = 34;
    std::vector<uint8_t> rgba(Size * Size * 4);
    for (int row = 0; row < Size; ++row) {
      for (int column = 0; column < Size; ++column) {
        double dx = std::max(std::fabs(column + 0.5 - 17.0) - 1.0, 0.0);
        double dy = std::max(std::fabs(row + 0.5 - 17.0) - 1.0, 0.0);
        double alpha = 255.0 * std::clamp(16.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
        uint8_t* p = &rgba[(row * Size + column) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(std::nearbyint(alpha));  // default rounding: halves to even
      }
    }
    std::string error;
    roundedSprite = Texture::FromRgba(*this, Size, Size, rgba, &error);
    if (!roundedSprite) Log::Error("[Render] " + error);
  }
  return *roundedSprite;
}

void Renderer::DrawRoundedSprite(const RectF& dst, float cornerRadius, const Color& color) {
  if (cornerRadius <= 0.0f) {
    FillRect(dst, color);
    return;
  }
  const Texture& sprite = RoundedSprite();
  if (sprite.Handle() == nullptr) {
    FillRoundedRect(dst, cornerRadius, color);
    return;
  }
  DrawNineSlice(sprite, 16, dst, cornerRadius, color);
}

// ---- Text ----

namespace {

std::string TextKey(std::string_view text, const TextStyle& style, float wrapWidth) {
  std::string key;
  key.reserve(text.size() + 64);
  key += std::to_string(static_cast<int>(std::lround(std::max(1.0f, style.fontSize))));
  key += '|';
  key += std::to_string(static_cast<int>(std::lround(wrapWidth * 4.0f)));
  key += '|';
  key += std::to_string(style.maxLines);
  key += '|';
  key += std::to_string(static_cast<int>(std::lround(style.lineSpacing * 100.0f)));
  key += '|';
  key += style.richText ? 'r' : 'p';
  key += static_cast<char>('0' + static_cast<int>(style.horizontalAlign));
  key += '|';
  key += std::to_string(style.color.R8()) + "," + std::to_string(style.color.G8()) + "," +
         std::to_string(style.color.B8());
  key += '|';
  key.append(text.data(), text.size());
  return key;
}

// Multiplies the alpha of every pixel of an ARGB8888 surface.
void ScaleSurfaceAlpha(SDL_Surface* s, float factor) {
  if (factor >= 1.0f) return;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      Uint32 a = row[x] >> 24;
      a = static_cast<Uint32>(std::lround(a * std::clamp(factor, 0.0f, 1.0f)));
      row[x] = (row[x] & 0x00FFFFFFu) | (a << 24);
    }
  }
  SDL_UnlockSurface(s);
}

}  // namespace

Renderer::CachedText* Renderer::FindOrBuildText(std::string_view text, const TextStyle& style, float wrapWidth) {
  std::string key = TextKey(text, style, wrapWidth);
  auto found = textCache.find(key);
  if (found != textCache.end()) return found->second.get();

  auto entry = std::make_unique<CachedText>();
  TextStyle opaqueStyle = style;
  opaqueStyle.color.a = 1.0f;
  TextLayout layout = TextEngine::Layout(text, opaqueStyle, wrapWidth);
  int shown = layout.LineCount();
  if (style.maxLines > 0) shown = std::min(shown, style.maxLines);
  float blockWidth = 0.0f;
  for (int i = 0; i < shown; ++i) blockWidth = std::max(blockWidth, layout.lines[i].width);
  entry->width = blockWidth;
  entry->height = layout.HeightOfLines(shown);

  TTF_Font* font = TextEngine::FontAt(style.fontSize);
  int surfaceWidth = static_cast<int>(std::ceil(blockWidth)) + 2;
  int surfaceHeight = static_cast<int>(std::ceil(entry->height)) + 2;
  SDL_Surface* block = nullptr;
  if (font != nullptr && shown > 0 && blockWidth > 0.0f) {
    block = SDL_CreateRGBSurfaceWithFormat(0, surfaceWidth, surfaceHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (block) SDL_FillRect(block, nullptr, 0);
  }
  bool drewGlyphs = false;
  for (int i = 0; i < shown; ++i) {
    const TextLine& line = layout.lines[i];
    float offset = 0.0f;
    if (style.horizontalAlign == HorizontalAlign::Center) offset = (blockWidth - line.width) * 0.5f;
    if (style.horizontalAlign == HorizontalAlign::Right) offset = blockWidth - line.width;
    float top = -line.ascender;
    for (const TextItem& item : line.items) {
      float x = offset + item.x;
      if (!item.iconName.empty()) {
        float side = layout.fontAscent * 0.9f;
        float bottom = top + layout.fontAscent + layout.fontDescent * 0.15f;
        entry->icons.push_back(IconPlacement{item.iconName,
                                             RectF{x + (item.width - side) * 0.5f, bottom - side, side, side},
                                             item.color});
        continue;
      }
      if (block == nullptr || item.text.empty()) continue;
      SDL_Color ink{item.color.R8(), item.color.G8(), item.color.B8(), 255};
      SDL_Surface* run = TTF_RenderUTF8_Blended(font, item.text.c_str(), ink);
      if (run == nullptr) continue;
      ScaleSurfaceAlpha(run, item.color.a);
      SDL_SetSurfaceBlendMode(run, SDL_BLENDMODE_NONE);
      SDL_Rect at{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(top)), run->w, run->h};
      // Runs do not overlap, so copying (no blending) keeps straight alpha intact.
      SDL_BlitSurface(run, nullptr, block, &at);
      SDL_FreeSurface(run);
      drewGlyphs = true;
    }
  }
  if (block != nullptr) {
    if (drewGlyphs) {
      SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, block);
      if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        entry->texture.reset(new Texture(texture, block->w, block->h));
      } else {
        Log::Error(std::string("[Render] cannot create text texture: ") + SDL_GetError());
      }
    }
    SDL_FreeSurface(block);
  }
  CachedText* result = entry.get();
  textCache.emplace(std::move(key), std::move(entry));
  return result;
}

void Renderer::DrawText(std::string_view text, const RectF& box, const TextStyle& style) {
  if (text.empty() || style.color.IsInvisible()) return;
  float wrapWidth = style.wrap ? std::max(1.0f, box.w) : 0.0f;
  CachedText* cached = FindOrBuildText(text, style, wrapWidth);
  cached->lastUsedFrame = frameCount;
  float x = box.x;
  if (style.horizontalAlign == HorizontalAlign::Center) x += (box.w - cached->width) * 0.5f;
  if (style.horizontalAlign == HorizontalAlign::Right) x += box.w - cached->width;
  float y = box.y;
  if (style.verticalAlign == VerticalAlign::Middle) y += (box.h - cached->height) * 0.5f;
  if (style.verticalAlign == VerticalAlign::Bottom) y += box.h - cached->height;
  x = std::round(x);
  y = std::round(y);
  if (cached->texture) {
    const Texture& t = *cached->texture;
    DrawTexture(t, nullptr, RectF{x, y, static_cast<float>(t.Width()), static_cast<float>(t.Height())},
                Color{1, 1, 1, style.color.a});
  }
  for (const IconPlacement& icon : cached->icons) {
    Color tint = icon.color;
    tint.a *= style.color.a;
    IconRegistry::Draw(icon.name, *this, RectF{x + icon.box.x, y + icon.box.y, icon.box.w, icon.box.h}, tint);
  }
}

bool Renderer::DrawIcon(std::string_view name, const RectF& box, const Color& tint) {
  return IconRegistry::Draw(name, *this, box, tint);
}

void Renderer::DropStaleText() {
  bool overLimit = textCache.size() > TextCacheSoftLimit;
  for (auto it = textCache.begin(); it != textCache.end();) {
    uint64_t idle = frameCount - it->second->lastUsedFrame;
    if (idle > TextCacheIdleFrames || (overLimit && idle > 1)) {
      it = textCache.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Kiln
