// Everything is drawn in software into one frame in memory, for the window as for headless runs: the
// exact-coverage rasteriser needs to blend each edge pixel by its own coverage, which SDL's renderers
// cannot take from a list of rectangles, and one frame for both modes makes a headless screenshot show the
// very pixels the window shows. The window's SDL renderer only receives the finished frame as a texture.
//
// The calls of a frame are recorded, not carried out at once: at EndFrame a frame whose calls equal those of
// the frame already in memory is skipped — not drawn, not uploaded, not presented — so a board at rest
// costs the game's update and the recording, not a redraw. Textures are referenced by a serial number that
// is never reused and keep their pixels alive while a recorded frame names them.
//
// Text is rendered once into a texture per distinct content and style, kept while it keeps being drawn.

#include "Engine/Render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "Engine/Log.h"
#include "Engine/Render/FontCache.h"
#include "Engine/Render/IconRegistry.h"
#include "Engine/Render/SolidPaint.h"
#include "Engine/Render/Texture.h"

namespace Kiln {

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

// One recorded drawing call, in screen pixels with the transform and the clip of its moment applied.
struct Renderer::Command {
  enum class Kind : uint8_t { Clear, Fill, Blit };
  Kind kind = Kind::Clear;
  Color color;                    // Clear and Fill: the colour; Blit: the tint
  PixelRect clip;                 // Fill, Blit
  ScreenShape shape;              // Fill
  std::vector<ScreenShape> masks; // Fill: masks as mode says; shaped Blit: shapes cut out
  std::vector<ScreenShape> keep;  // Fill: the shape is kept inside their union (when any)
  bool shaped = false;            // Blit: the texture repeats across shape instead of filling its quad
  MaskMode mode = MaskMode::None; // Fill
  bool antiAliased = true;        // Fill
  std::shared_ptr<const std::vector<uint32_t>> pixels;  // Blit: kept alive until the frame is drawn
  uint64_t textureSerial = 0;     // Blit
  int textureWidth = 0;           // Blit
  int textureHeight = 0;          // Blit
  RectF src;                      // Blit: texels drawn
  ScreenAffine screenFromTexture; // Blit: texel coordinates to screen pixels
  // Fill, Blit: the rows [rowBegin, rowEnd) the call can touch, so a band of other rows passes it by (made
  // from the rest, not compared).
  int rowBegin = 0;
  int rowEnd = 0;

  bool operator==(const Command& o) const {
    if (kind != o.kind || !(color == o.color)) return false;
    if (kind == Kind::Clear) return true;
    const bool sameClip = clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h;
    if (!sameClip) return false;
    if (kind == Kind::Fill) {
      return mode == o.mode && antiAliased == o.antiAliased && shape == o.shape && masks == o.masks && keep == o.keep;
    }
    if (shaped != o.shaped || (shaped && !(shape == o.shape && masks == o.masks))) return false;
    const ScreenAffine& a = screenFromTexture;
    const ScreenAffine& b = o.screenFromTexture;
    return textureSerial == o.textureSerial && src == o.src && a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d &&
           a.tx == b.tx && a.ty == b.ty;
  }
};

// The frame in memory and the calls that made it.
struct Renderer::Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;   // 0xAARRGGBB, row by row
  std::vector<Command> recorded;  // calls of the frame being made
  size_t executed = 0;            // how many of them are already drawn (a read in the middle of a frame)
  std::vector<Command> shown;     // calls whose result the pixels hold, when shownValid
  bool shownValid = false;
  // The pixels after the first snapshotCommands calls of shown, when snapshotValid: the part of the frame
  // that stayed the same (a board under moving planks) is copied back instead of drawn again.
  std::vector<uint32_t> snapshot;
  size_t snapshotCommands = 0;
  bool snapshotValid = false;
};

namespace {

// How many calls at the start of a and b are equal.
template <typename Commands>
size_t CommonPrefix(const Commands& a, const Commands& b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// A restored snapshot costs a copy of the whole frame, so it pays only when it stands for more than the
// clear that starts every frame.
constexpr size_t SnapshotMinimumCommands = 2;

// A frame is drawn in bands of rows on several threads only when it is big and busy enough to repay waking
// them; each thread takes bands one after another, several per thread so that a busy stretch of the screen
// does not keep one thread working while the others wait.
constexpr size_t BandedMinimumPixels = 100000;
constexpr size_t BandedMinimumCommands = 8;
constexpr int BandsPerThread = 3;
constexpr int DefaultMaximumThreads = 4;

}  // namespace

// What one drawing thread needs: its rasteriser and spans, and the rows of the band it draws.
struct Renderer::Painter {
  SpanRasterizer rasterizer;
  std::vector<CoverageSpan> spans;
  int rowBegin = 0;
  int rowEnd = 0;
};

// Threads that wait for a job, run it beside the calling thread, and wait again.
class Renderer::BandPool {
 public:
  explicit BandPool(int workers) {
    for (int i = 0; i < workers; ++i) threads.emplace_back([this, i] { Work(i + 1); });
  }
  ~BandPool() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
  }
  int Workers() const { return static_cast<int>(threads.size()); }
  // False in a process forked after the pool started: its threads stayed in the parent.
  bool OwnedHere() const { return owner == ::getpid(); }
  // Calls job(0) on the calling thread and job(i) on pool thread i, and returns when every call has returned.
  void RunOnAll(const std::function<void(int)>& job) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      task = &job;
      running = threads.size();
      ++generation;
    }
    wake.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return running == 0; });
    task = nullptr;
  }

 private:
  void Work(int index) {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return stopping || generation != seen; });
        if (stopping) return;
        seen = generation;
        job = task;
      }
      (*job)(index);
      std::lock_guard<std::mutex> lock(mutex);
      if (--running == 0) done.notify_one();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::vector<std::thread> threads;
  const pid_t owner = ::getpid();
  const std::function<void(int)>* task = nullptr;
  uint64_t generation = 0;
  size_t running = 0;
  bool stopping = false;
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
  int x0 = std::max(0, PixelCoordinate(std::floor(rect.x)));
  int y0 = std::max(0, PixelCoordinate(std::floor(rect.y)));
  int x1 = std::min(image.width, PixelCoordinate(std::ceil(rect.x + rect.w)));
  int y1 = std::min(image.height, PixelCoordinate(std::ceil(rect.y + rect.h)));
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

Renderer::Renderer() : frame(std::make_unique<Frame>()) {
  const unsigned cores = std::thread::hardware_concurrency();
  drawingThreads = std::clamp(static_cast<int>(cores), 1, DefaultMaximumThreads);
  painters.push_back(std::make_unique<Painter>());
}

void Renderer::SetDrawingThreads(int count) {
  count = std::max(1, count);
  if (count == drawingThreads) return;
  drawingThreads = count;
  LeavePoolOfParent();
  pool.reset();
}

std::unique_ptr<Renderer> Renderer::CreateHeadless(int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "headless output size must be positive, got " + std::to_string(width) + "x" +
            std::to_string(height);
    return nullptr;
  }
  std::unique_ptr<Renderer> result(new Renderer());
  if (!result->ResizeFrame(width, height, error)) return nullptr;
  return result;
}

std::unique_ptr<Renderer> Renderer::CreateWindowed(const WindowOptions& options, std::string& error) {
  if (options.width <= 0 || options.height <= 0) {
    error = "window size must be positive, got " + std::to_string(options.width) + "x" +
            std::to_string(options.height);
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start video: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Renderer> result(new Renderer());
  Uint32 flags = SDL_WINDOW_SHOWN | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
  result->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags);
  if (result->window == nullptr) {
    error = std::string("cannot create window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Presenting in step with the display paces the frame loop for free; not every driver can.
  result->presenter = SDL_CreateRenderer(result->window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (result->presenter == nullptr) result->presenter = SDL_CreateRenderer(result->window, -1, 0);
  if (result->presenter == nullptr) {
    // Some drivers (dummy, bare framebuffers) offer only the window surface.
    result->presenter = SDL_CreateRenderer(result->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (result->presenter == nullptr) {
    error = std::string("cannot create renderer: ") + SDL_GetError();
    return nullptr;  // the destructor closes the window and video
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(result->presenter, &info) == 0) result->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  if (!result->ResizeFrame(result->Width(), result->Height(), error)) return nullptr;
  // A window uncovered or restored may have lost its contents; a still frame is then shown again.
  SDL_AddEventWatch(&Renderer::WatchWindowEvents, result.get());
  return result;
}

int Renderer::WatchWindowEvents(void* self, SDL_Event* event) {
  auto* renderer = static_cast<Renderer*>(self);
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_EXPOSED &&
      renderer->window != nullptr && event->window.windowID == SDL_GetWindowID(renderer->window)) {
    renderer->presentationStale = true;
  }
  return 1;
}

// A pool started before a fork has no threads in the child: there it is let go without waiting for them.
void Renderer::LeavePoolOfParent() {
  if (pool && !pool->OwnedHere()) (void)pool.release();
}

Renderer::~Renderer() {
  LeavePoolOfParent();
  pool.reset();
  if (window) SDL_DelEventWatch(&Renderer::WatchWindowEvents, this);
  textCache.clear();
  roundedSprite.reset();
  if (frameTexture) SDL_DestroyTexture(frameTexture);
  if (presenter) SDL_DestroyRenderer(presenter);
  if (window) {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

bool Renderer::ResizeFrame(int width, int height, std::string& error) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (presenter != nullptr) {
    if (frameTexture) SDL_DestroyTexture(frameTexture);
    frameTexture = SDL_CreateTexture(presenter, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (frameTexture == nullptr) {
      error = std::string("cannot create the frame texture: ") + SDL_GetError();
      return false;
    }
  }
  frame->width = width;
  frame->height = height;
  frame->pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
  frame->shownValid = false;
  frame->snapshotValid = false;
  frame->executed = 0;
  presentationStale = true;
  return true;
}

int Renderer::DisplayRefreshRate() const {
  if (window == nullptr) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

int Renderer::Width() const {
  if (presenter != nullptr) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(presenter, &w, &h) == 0 && w > 0) return w;
  }
  return frame->width;
}

int Renderer::Height() const {
  if (presenter != nullptr) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(presenter, &w, &h) == 0 && h > 0) return h;
  }
  return frame->height;
}

// ---- Frames ----

void Renderer::BeginFrame(const Color& clearColor) {
  if (presenter != nullptr && (Width() != frame->width || Height() != frame->height)) {
    std::string error;
    if (!ResizeFrame(Width(), Height(), error)) Log::Error("[Render] " + error);
  }
  // A frame begun over a half-drawn one leaves the pixels holding neither.
  if (frame->executed > 0) frame->shownValid = false;
  frame->recorded.clear();
  frame->executed = 0;
  ClearClip();
  ClearTransform();
  Command clear;
  clear.kind = Command::Kind::Clear;
  clear.color = clearColor.WithAlpha(1.0f);
  clear.color.a = std::clamp(clearColor.a, 0.0f, 1.0f);
  Record(std::move(clear));
}

void Renderer::EndFrame() {
  Frame& f = *frame;
  const bool startsClean = !f.recorded.empty() && f.recorded.front().kind == Command::Kind::Clear;
  const bool unchanged = startsClean && f.executed == 0 && f.shownValid && f.recorded == f.shown;
  if (!unchanged) {
    Flush(true);
    f.shown.swap(f.recorded);
    f.shownValid = startsClean;
    ++framesDrawn;
    presentationStale = true;
  }
  f.recorded.clear();
  f.executed = 0;
  if (presenter != nullptr && presentationStale) Present();
  ++frameCount;
  DropStaleText();
}

void Renderer::RedrawNextFrame() {
  frame->shownValid = false;
  frame->snapshotValid = false;
}

void Renderer::Present() {
  SDL_UpdateTexture(frameTexture, nullptr, frame->pixels.data(), frame->width * 4);
  SDL_RenderCopy(presenter, frameTexture, nullptr, nullptr);
  SDL_RenderPresent(presenter);
  presentationStale = false;
  ++framesPresented;
}

void Renderer::Record(Command command) {
  if (command.kind != Command::Kind::Clear) {
    RectF reach;
    if (command.kind == Command::Kind::Fill || command.shaped) {
      reach = command.shape.Bounds();
    } else {
      const RectF& s = command.src;
      const ScreenAffine& m = command.screenFromTexture;
      const PointF corners[] = {m.Apply(s.x, s.y), m.Apply(s.x + s.w, s.y), m.Apply(s.x, s.y + s.h),
                                m.Apply(s.x + s.w, s.y + s.h)};
      float top = corners[0].y, bottom = corners[0].y;
      for (const PointF& p : corners) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
      }
      reach = RectF{0.0f, top, 1.0f, bottom - top};
    }
    // A row of margin on either side: the rows are only for passing calls by, never for cutting them.
    const float top = std::max(reach.y, -1e8f), bottom = std::min(reach.y + reach.h, 1e8f);
    if (reach.h >= 0.0f && top <= bottom) {
      command.rowBegin = std::max(command.clip.y, PixelCoordinate(std::floor(top)) - 1);
      command.rowEnd = std::min(command.clip.y + command.clip.h, PixelCoordinate(std::ceil(bottom)) + 1);
    } else {
      command.rowBegin = command.rowEnd = 0;  // NaN or nothing: no row at all
    }
  }
  frame->recorded.push_back(std::move(command));
}

void Renderer::Flush(bool wholeFrame) {
  Frame& f = *frame;
  if (f.executed == f.recorded.size()) return;
  size_t snapshotAt = 0;  // a new snapshot after this many calls; 0: none
  bool restore = false;
  if (f.executed == 0) {
    // The calls this frame shares with the last one drawn, from its clear on, give the same pixels: when the
    // snapshot lies within them it is copied back and drawing starts after it.
    const bool startsClean = f.recorded.front().kind == Command::Kind::Clear;
    const size_t shared = startsClean ? CommonPrefix(f.recorded, f.shown) : 0;
    if (f.snapshotValid && shared >= f.snapshotCommands) {
      restore = true;
    } else {
      f.snapshotValid = false;
    }
    // What stayed the same from the last frame to this one is likely to stay for the next: keep it, when
    // it reaches further than the snapshot held (a frame read half-drawn does not know its end yet).
    if (wholeFrame && shared >= SnapshotMinimumCommands && shared < f.recorded.size() &&
        (!f.snapshotValid || shared > f.snapshotCommands)) {
      snapshotAt = shared;
    }
  }
  f.shownValid = false;
  const size_t begin = restore ? f.snapshotCommands : f.executed, end = f.recorded.size();
  if (snapshotAt > 0) f.snapshot.resize(f.pixels.size());
  // Every call is drawn band by band; each band's rows get exactly the pixels drawing the whole frame at
  // once gives (coverage of a row never depends on which other rows are drawn), so the bands can be
  // drawn on several threads and the frame is the same for any number of them.
  auto drawBand = [&](Painter& painter, int rowBegin, int rowEnd) {
    painter.rowBegin = rowBegin;
    painter.rowEnd = rowEnd;
    const size_t first = static_cast<size_t>(rowBegin) * f.width, last = static_cast<size_t>(rowEnd) * f.width;
    if (restore) std::copy(f.snapshot.begin() + first, f.snapshot.begin() + last, f.pixels.begin() + first);
    for (size_t i = begin; i < end; ++i) {
      if (i == snapshotAt && snapshotAt > 0) std::copy(f.pixels.begin() + first, f.pixels.begin() + last, f.snapshot.begin() + first);
      Execute(f.recorded[i], painter);
    }
  };
  const size_t pixelCount = f.pixels.size();
  if (drawingThreads <= 1 || pixelCount < BandedMinimumPixels || end - begin < BandedMinimumCommands) {
    drawBand(*painters[0], 0, f.height);
  } else {
    LeavePoolOfParent();
    if (!pool) pool = std::make_unique<BandPool>(drawingThreads - 1);
    while (painters.size() < static_cast<size_t>(drawingThreads)) painters.push_back(std::make_unique<Painter>());
    const int bands = std::min(f.height, drawingThreads * BandsPerThread);
    std::atomic<int> next{0};
    pool->RunOnAll([&](int thread) {
      Painter& painter = *painters[static_cast<size_t>(thread)];
      for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
        drawBand(painter, f.height * band / bands, f.height * (band + 1) / bands);
      }
    });
  }
  f.executed = end;
  if (snapshotAt > 0) {
    f.snapshotCommands = snapshotAt;
    f.snapshotValid = true;
  }
}

void Renderer::Execute(const Command& command, Painter& painter) {
  if (command.kind != Command::Kind::Clear && (command.rowEnd <= painter.rowBegin || command.rowBegin >= painter.rowEnd)) {
    return;
  }
  switch (command.kind) {
    case Command::Kind::Clear: {
      const Color& c = command.color;
      const uint32_t value = (static_cast<uint32_t>(c.A8()) << 24) | (static_cast<uint32_t>(c.R8()) << 16) |
                             (static_cast<uint32_t>(c.G8()) << 8) | c.B8();
      const size_t width = static_cast<size_t>(frame->width);
      std::fill(frame->pixels.begin() + static_cast<std::ptrdiff_t>(painter.rowBegin * width),
                frame->pixels.begin() + static_cast<std::ptrdiff_t>(painter.rowEnd * width), value);
      return;
    }
    case Command::Kind::Fill:
      ExecuteFill(command, painter);
      return;
    case Command::Kind::Blit:
      ExecuteBlit(command, painter);
      return;
  }
}

// The command's clip within the frame and the painter's band.
PixelRect Renderer::BandClip(const PixelRect& clip, const Painter& painter) const {
  PixelRect c = clip;
  c.w = std::min(c.w, frame->width - c.x);
  const int y0 = std::max(c.y, painter.rowBegin), y1 = std::min({c.y + c.h, painter.rowEnd, frame->height});
  c.y = y0;
  c.h = y1 - y0;
  return c;
}

FrameImage Renderer::Capture() {
  Flush();
  FrameImage image;
  image.width = frame->width;
  image.height = frame->height;
  image.rgba.resize(frame->pixels.size() * 4);
  for (size_t i = 0; i < frame->pixels.size(); ++i) {
    const uint32_t p = frame->pixels[i];
    image.rgba[i * 4] = static_cast<uint8_t>(p >> 16);
    image.rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    image.rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    image.rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  return image;
}

bool Renderer::SavePng(const std::string& path, std::string& error) {
  Flush();
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(frame->pixels.data(), frame->width, frame->height, 32,
                                                         frame->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (shot == nullptr) {
    error = std::string("cannot wrap frame pixels: ") + SDL_GetError();
    return false;
  }
  // Written beside the target and renamed, so a reader never sees half a file.
  std::string temporary = path + ".tmp";
  int saved = IMG_SavePNG(shot, temporary.c_str());
  SDL_FreeSurface(shot);
  if (saved != 0) {
    error = "cannot write " + path + ": " + IMG_GetError();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = "cannot write " + path + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

// ---- Clip ----

void Renderer::SetClip(const RectF& rect) {
  clipSet = true;
  clip = rect;
}

void Renderer::ClearClip() { clipSet = false; }

RectF Renderer::Clip() const {
  if (clipSet) return clip;
  return RectF{0, 0, static_cast<float>(Width()), static_cast<float>(Height())};
}

PixelRect Renderer::ClipPixels() const {
  const RectF c = Clip();
  const int x0 = std::max(0, PixelCoordinate(std::floor(c.x)));
  const int y0 = std::max(0, PixelCoordinate(std::floor(c.y)));
  const int x1 = std::min(Width(), PixelCoordinate(std::ceil(c.x + c.w)));
  const int y1 = std::min(Height(), PixelCoordinate(std::ceil(c.y + c.h)));
  return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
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

// A fill of shape in color with this moment's clip, transform and anti-aliasing; false when nothing would show.
bool Renderer::StartFill(Command& command, const ScreenShape& shape, const Color& color) const {
  if (color.IsInvisible()) return false;
  command.kind = Command::Kind::Fill;
  command.clip = ClipPixels();
  if (command.clip.w <= 0 || command.clip.h <= 0) return false;
  command.color = color;
  command.color.a = std::min(1.0f, color.a);
  command.antiAliased = antiAliasing;
  command.shape = transformSet ? shape.Transformed(transform) : shape;
  return true;
}

void Renderer::AddMasks(std::vector<ScreenShape>& into, std::span<const ScreenShape* const> masks) const {
  into.reserve(into.size() + masks.size());
  for (const ScreenShape* m : masks) into.push_back(transformSet ? m->Transformed(transform) : *m);
}

void Renderer::FillShape(const ScreenShape& shape, const Color& color, std::span<const ScreenShape* const> masks,
                         MaskMode mode) {
  if (mode == MaskMode::KeepInside && masks.empty()) return;
  Command command;
  if (!StartFill(command, shape, color)) return;
  command.mode = masks.empty() ? MaskMode::None : mode;
  if (command.mode != MaskMode::None) AddMasks(command.masks, masks);
  Record(std::move(command));
}

void Renderer::FillShapeMasked(const ScreenShape& shape, const Color& color,
                               std::span<const ScreenShape* const> keepInside, std::span<const ScreenShape* const> cutOut) {
  if (keepInside.empty()) {
    FillShape(shape, color, cutOut, MaskMode::CutOut);
    return;
  }
  Command command;
  if (!StartFill(command, shape, color)) return;
  command.mode = cutOut.empty() ? MaskMode::None : MaskMode::CutOut;
  AddMasks(command.keep, keepInside);
  AddMasks(command.masks, cutOut);
  Record(std::move(command));
}

void Renderer::FillShapeTextured(const ScreenShape& shape, const Texture& texture, const ScreenAffine& screenFromTexture,
                                 const Color& tint, std::span<const ScreenShape* const> cutOut) {
  Command command;
  const RectF whole{0.0f, 0.0f, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())};
  if (!StartBlit(command, texture, whole, transformSet ? screenFromTexture.Then(transform) : screenFromTexture, tint)) {
    return;
  }
  command.shaped = true;
  command.shape = transformSet ? shape.Transformed(transform) : shape;
  AddMasks(command.masks, cutOut);
  Record(std::move(command));
}

void Renderer::ExecuteFill(const Command& command, Painter& painter) {
  const PixelRect c = BandClip(command.clip, painter);
  if (c.w <= 0 || c.h <= 0) return;
  std::vector<const ScreenShape*> maskPointers;
  maskPointers.reserve(command.masks.size());
  for (const ScreenShape& m : command.masks) maskPointers.push_back(&m);
  std::vector<CoverageSpan>& spans = painter.spans;
  if (!command.keep.empty()) {
    std::vector<const ScreenShape*> keepPointers;
    for (const ScreenShape& m : command.keep) keepPointers.push_back(&m);
    painter.rasterizer.Rasterize(command.shape, keepPointers, maskPointers, c, spans);
  } else if (command.antiAliased && command.mode != MaskMode::KeepInside) {
    // The colour goes straight into the frame as the rows are swept: no spans to make and read again.
    const std::span<const ScreenShape* const> cuts =
        command.mode == MaskMode::CutOut ? std::span<const ScreenShape* const>(maskPointers) : std::span<const ScreenShape* const>{};
    painter.rasterizer.Fill(command.shape, cuts, c, SolidPaint(command.color),
                            PaintTarget{frame->pixels.data(), static_cast<size_t>(frame->width)});
    return;
  } else if (command.antiAliased) {
    painter.rasterizer.Rasterize(command.shape, maskPointers, command.mode, c, spans);
  } else {
    painter.rasterizer.RasterizeAliased(command.shape, maskPointers, command.mode, c, spans);
  }
  FillSpans(command.color, painter);
}

// Fully covered pixels of an opaque colour are plain writes; every other pixel blends straight-alpha "over",
// as SDL's blend mode does it.
void Renderer::FillSpans(const Color& color, Painter& painter) {
  std::vector<CoverageSpan>& spans = painter.spans;
  const SolidPaint paint(color);
  uint32_t* pixels = frame->pixels.data();
  const size_t stride = static_cast<size_t>(frame->width);
  const uint8_t* cells = painter.rasterizer.Cells();
  for (const CoverageSpan& span : spans) {
    uint32_t* row = pixels + static_cast<size_t>(span.y) * stride + span.x;
    if (span.cells >= 0) {
      const uint8_t* coverage = cells + span.cells;
      for (int x = 0; x < span.w; ++x) paint.Pixel(row[x], coverage[x]);
      continue;
    }
    paint.Run(row, span.w, span.coverage);
  }
  spans.clear();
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
  const RectF full{0, 0, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())};
  const RectF s = src ? *src : full;
  if (s.w <= 0.0f || s.h <= 0.0f) return;
  // Texel (u, v) of the source lands at dst.x + (u − s.x) · dst.w / s.w on screen, then the transform.
  const float sx = dst.w / s.w, sy = dst.h / s.h;
  ScreenAffine place{sx, 0.0f, 0.0f, sy, dst.x - s.x * sx, dst.y - s.y * sy};
  if (transformSet) place = place.Then(transform);
  BlitTexture(texture, s, place, tint);
}

bool Renderer::StartBlit(Command& command, const Texture& texture, const RectF& src,
                         const ScreenAffine& screenFromTexture, const Color& tint) const {
  if (tint.IsInvisible()) return false;
  command.kind = Command::Kind::Blit;
  command.clip = ClipPixels();
  if (command.clip.w <= 0 || command.clip.h <= 0) return false;
  command.color = tint;
  command.color.a = std::min(1.0f, tint.a);
  command.pixels = texture.Pixels();
  command.textureSerial = texture.Serial();
  command.textureWidth = texture.Width();
  command.textureHeight = texture.Height();
  command.src = src;
  command.screenFromTexture = screenFromTexture;
  return true;
}

void Renderer::BlitTexture(const Texture& texture, const RectF& src, const ScreenAffine& screenFromTexture,
                           const Color& tint) {
  Command command;
  if (StartBlit(command, texture, src, screenFromTexture, tint)) Record(std::move(command));
}

namespace {

// The texels of src (whole texels it touches), or false when src leaves the texture.
struct TexelBox {
  int x0, y0, x1, y1;  // [x0, x1) × [y0, y1)
};

TexelBox TexelsOf(const RectF& src, int width, int height) {
  TexelBox box{PixelCoordinate(std::floor(src.x)), PixelCoordinate(std::floor(src.y)),
               PixelCoordinate(std::ceil(src.x + src.w)), PixelCoordinate(std::ceil(src.y + src.h))};
  box.x0 = std::clamp(box.x0, 0, width - 1);
  box.y0 = std::clamp(box.y0, 0, height - 1);
  box.x1 = std::clamp(box.x1, box.x0 + 1, width);
  box.y1 = std::clamp(box.y1, box.y0 + 1, height);
  return box;
}

// True when every texel of box has the same value (a stretched middle slice), which is then in value.
bool Uniform(const std::vector<uint32_t>& pixels, int width, const TexelBox& box, uint32_t& value) {
  value = pixels[static_cast<size_t>(box.y0) * width + box.x0];
  for (int y = box.y0; y < box.y1; ++y) {
    const uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
    for (int x = box.x0; x < box.x1; ++x) {
      if (row[x] != value) return false;
    }
  }
  return true;
}

}  // namespace

void Renderer::ExecuteBlit(const Command& command, Painter& painter) {
  const std::vector<uint32_t>& texels = *command.pixels;
  const int tw = command.textureWidth;
  const TexelBox box = TexelsOf(command.src, tw, command.textureHeight);
  const ScreenAffine& m = command.screenFromTexture;
  const RectF& s = command.src;
  const PixelRect c = BandClip(command.clip, painter);
  if (c.w <= 0 || c.h <= 0) return;
  std::vector<CoverageSpan>& spans = painter.spans;
  SpanRasterizer& rasterizer = painter.rasterizer;

  const Color& tint = command.color;
  const float tr = std::clamp(tint.r, 0.0f, 1.0f), tg = std::clamp(tint.g, 0.0f, 1.0f), tb = std::clamp(tint.b, 0.0f, 1.0f);
  const float ta = std::clamp(tint.a, 0.0f, 1.0f);
  uint32_t* pixels = frame->pixels.data();
  const size_t stride = static_cast<size_t>(frame->width);

  // Texels copied one to one at whole pixels (text, icons at their own size): no sampling, no coverage.
  const bool oneToOne = !command.shaped && m.IsAxisAligned() && std::fabs(m.a - 1.0f) < 1e-6f && std::fabs(m.d - 1.0f) < 1e-6f &&
                        std::fabs(m.tx - std::round(m.tx)) < 1e-4f && std::fabs(m.ty - std::round(m.ty)) < 1e-4f;
  if (oneToOne) {
    const int dx = PixelCoordinate(std::round(m.tx)), dy = PixelCoordinate(std::round(m.ty));
    const int x0 = std::max(box.x0 + dx, c.x), x1 = std::min(box.x1 + dx, c.x + c.w);
    const int y0 = std::max(box.y0 + dy, c.y), y1 = std::min(box.y1 + dy, c.y + c.h);
    const uint32_t k = static_cast<uint32_t>(std::lround(ta * 255.0f));
    const uint32_t kr = static_cast<uint32_t>(std::lround(tr * 255.0f)), kg = static_cast<uint32_t>(std::lround(tg * 255.0f)),
                   kb = static_cast<uint32_t>(std::lround(tb * 255.0f));
    for (int y = y0; y < y1; ++y) {
      const uint32_t* source = texels.data() + static_cast<size_t>(y - dy) * tw - dx;
      uint32_t* row = pixels + static_cast<size_t>(y) * stride;
      for (int x = x0; x < x1; ++x) {
        const uint32_t t = source[x];
        if (t == 0) continue;  // most of a text block is empty
        const uint32_t sa = Div255((t >> 24) * k);
        if (sa == 0) continue;
        const uint32_t sr = Div255(Div255(((t >> 16) & 0xFF) * kr) * k);
        const uint32_t sg = Div255(Div255(((t >> 8) & 0xFF) * kg) * k);
        const uint32_t sb = Div255(Div255((t & 0xFF) * kb) * k);
        const uint32_t d = row[x], inverse = 255 - sa;
        row[x] = ((sa + Div255((d >> 24) * inverse)) << 24) | ((sr + Div255(((d >> 16) & 0xFF) * inverse)) << 16) |
                 ((sg + Div255(((d >> 8) & 0xFF) * inverse)) << 8) | (sb + Div255((d & 0xFF) * inverse));
      }
    }
    return;
  }

  // The quad the source covers on screen; its coverage gives the copy anti-aliased edges when turned.
  ScreenShape quad;
  if (m.IsAxisAligned()) {
    const PointF p = m.Apply(s.x, s.y), q = m.Apply(s.x + s.w, s.y + s.h);
    quad = ScreenShape::Rect(RectF{std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)});
  } else {
    quad = ScreenShape::Polygon({m.Apply(s.x, s.y), m.Apply(s.x + s.w, s.y), m.Apply(s.x + s.w, s.y + s.h),
                                 m.Apply(s.x, s.y + s.h)});
  }
  spans.clear();
  if (command.shaped) {
    std::vector<const ScreenShape*> cuts;
    for (const ScreenShape& cut : command.masks) cuts.push_back(&cut);
    rasterizer.Rasterize(command.shape, cuts, cuts.empty() ? MaskMode::None : MaskMode::CutOut, c, spans);
  } else {
    rasterizer.Rasterize(quad, {}, MaskMode::None, c, spans);
  }
  if (spans.empty()) return;

  uint32_t uniform = 0;
  if (Uniform(texels, tw, box, uniform)) {
    // A single colour: fill it as a shape (the fast path for the middle of a nine-slice).
    const uint32_t a = uniform >> 24;
    if (a == 0) {
      spans.clear();
      return;
    }
    auto straight = [a](uint32_t v) { return std::min(1.0f, static_cast<float>(v) / static_cast<float>(a)); };
    const Color color{straight((uniform >> 16) & 0xFF) * tint.r, straight((uniform >> 8) & 0xFF) * tint.g,
                      straight(uniform & 0xFF) * tint.b, static_cast<float>(a) / 255.0f * tint.a};
    FillSpans(color, painter);
    return;
  }

  // Each covered pixel samples the texture at its centre, bilinearly between the four nearest texels of
  // the source (kept inside it, so one slice never bleeds into its neighbour), premultiplied.
  const ScreenAffine inverse = m.Inverse();
  auto texel = [&](int x, int y) { return texels[static_cast<size_t>(y) * tw + x]; };
  const uint8_t* cells = rasterizer.Cells();
  for (const CoverageSpan& span : spans) {
    uint32_t* row = pixels + static_cast<size_t>(span.y) * stride;
    const uint8_t* coverage = span.cells >= 0 ? cells + span.cells - span.x : nullptr;
    const float spanK = ta * static_cast<float>(span.coverage) / 255.0f;
    for (int x = span.x; x < span.x + span.w; ++x) {
      const float k = coverage ? ta * static_cast<float>(coverage[x]) / 255.0f : spanK;
      const PointF uv = inverse.Apply(static_cast<float>(x) + 0.5f, static_cast<float>(span.y) + 0.5f);
      int u0, v0, u1, v1;
      float wu, wv;
      if (command.shaped) {
        // Repeated across the plane.
        const float fu = uv.x - 0.5f, fv = uv.y - 0.5f;
        const float bu = std::floor(fu), bv = std::floor(fv);
        wu = fu - bu;
        wv = fv - bv;
        const int th = command.textureHeight;
        u0 = ((static_cast<int>(bu) % tw) + tw) % tw;
        v0 = ((static_cast<int>(bv) % th) + th) % th;
        u1 = u0 + 1 == tw ? 0 : u0 + 1;
        v1 = v0 + 1 == th ? 0 : v0 + 1;
      } else {
        const float fu = std::clamp(uv.x - 0.5f, static_cast<float>(box.x0), static_cast<float>(box.x1 - 1));
        const float fv = std::clamp(uv.y - 0.5f, static_cast<float>(box.y0), static_cast<float>(box.y1 - 1));
        u0 = static_cast<int>(fu);
        v0 = static_cast<int>(fv);
        u1 = std::min(u0 + 1, box.x1 - 1);
        v1 = std::min(v0 + 1, box.y1 - 1);
        wu = fu - static_cast<float>(u0);
        wv = fv - static_cast<float>(v0);
      }
      const uint32_t t00 = texel(u0, v0), t10 = texel(u1, v0), t01 = texel(u0, v1), t11 = texel(u1, v1);
      if ((t00 | t10 | t01 | t11) == 0) continue;
      auto mix = [&](int shift) {
        auto ch = [shift](uint32_t t) { return static_cast<float>((t >> shift) & 0xFF); };
        const float top = ch(t00) + (ch(t10) - ch(t00)) * wu;
        const float bottom = ch(t01) + (ch(t11) - ch(t01)) * wu;
        return top + (bottom - top) * wv;
      };
      const float sa = mix(24) * k;
      if (sa <= 0.0f) continue;
      const float sr = mix(16) * k * tr, sg = mix(8) * k * tg, sb = mix(0) * k * tb;
      const uint32_t d = row[x];
      const float inverseAlpha = 1.0f - sa / 255.0f;
      auto over = [inverseAlpha](float source, uint32_t dest) {
        return static_cast<uint32_t>(std::clamp(source + static_cast<float>(dest) * inverseAlpha + 0.5f, 0.0f, 255.0f));
      };
      row[x] = (over(sa, d >> 24) << 24) | (over(sr, (d >> 16) & 0xFF) << 16) | (over(sg, (d >> 8) & 0xFF) << 8) |
               over(sb, d & 0xFF);
    }
  }
  spans.clear();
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
    roundedSprite = Texture::FromRgba(Size, Size, rgba, error);
  }
  return *roundedSprite;
}

void Renderer::DrawRoundedSprite(const RectF& dst, float cornerRadius, const Color& color) {
  if (cornerRadius <= 0.0f) {
    FillRect(dst, color);
    return;
  }
  DrawNineSlice(RoundedSprite(), 16, dst, cornerRadius, color);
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

  TTF_Font* font = FontAtPixelSize(style.fontSize);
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
      // The block is ARGB8888 with straight alpha; the texture keeps it premultiplied.
      std::vector<uint32_t> argb(static_cast<size_t>(block->w) * block->h);
      SDL_LockSurface(block);
      for (int y = 0; y < block->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(block->pixels) + y * block->pitch);
        for (int x = 0; x < block->w; ++x) {
          const uint32_t p = row[x], a = p >> 24;
          argb[static_cast<size_t>(y) * block->w + x] = (a << 24) | (Div255(((p >> 16) & 0xFF) * a) << 16) |
                                                        (Div255(((p >> 8) & 0xFF) * a) << 8) | Div255((p & 0xFF) * a);
        }
      }
      SDL_UnlockSurface(block);
      entry->texture = Texture::FromPremultiplied(block->w, block->h, std::move(argb));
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
