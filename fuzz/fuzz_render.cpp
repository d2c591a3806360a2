// Drawing calls made from the input: shapes of any floats (huge, infinite, NaN), cut-out and keep-inside masks,
// clips, turns, translucent colours, anti-aliased and point-sampled. Properties: nothing crashes or reaches
// outside the frame, nothing is drawn outside a call's clip, and a frame drawn in bands on several threads has
// exactly the pixels one thread draws.
#include <cstring>
#include <vector>

#include "Engine/Render/Renderer.h"
#include "Engine/Render/ScreenAffine.h"
#include "FuzzSupport.h"

namespace {

using namespace Kiln;

constexpr int Width = 400;
constexpr int Height = 260;

// Reads the input front to back; past its end every value is zero.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Mostly coordinates on and around the frame, sometimes any float the bytes make.
  float Coordinate() {
    const uint8_t kind = Byte();
    if (kind < 200) return static_cast<float>(static_cast<int>(Byte()) * 2 - 60) + static_cast<float>(Byte()) / 256.0f;
    float value;
    uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
};

ScreenShape Shape(Reader& in) {
  switch (in.Byte() % 4) {
    case 0: {
      std::vector<PointF> points;
      const int count = 3 + in.Byte() % 6;
      for (int i = 0; i < count; ++i) points.push_back(PointF{in.Coordinate(), in.Coordinate()});
      return ScreenShape::Polygon(points);
    }
    case 1:
      return ScreenShape::Circle(PointF{in.Coordinate(), in.Coordinate()}, in.Coordinate() * 0.25f);
    case 2:
      return ScreenShape::Ring(PointF{in.Coordinate(), in.Coordinate()}, in.Coordinate() * 0.25f, in.Coordinate() * 0.2f);
    default:
      return ScreenShape::RoundedRect(RectF{in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()},
                                      in.Coordinate() * 0.1f);
  }
}

// Draws the calls the input describes, each call's clip recorded in clips.
void Draw(Renderer& renderer, Reader in, std::vector<RectF>* clips) {
  renderer.RedrawNextFrame();
  renderer.BeginFrame(Color::FromBytes(10, 20, 30));
  const int calls = 1 + in.Byte() % 12;
  for (int call = 0; call < calls && in.at < in.size; ++call) {
    const uint8_t options = in.Byte();
    const RectF clip{in.Coordinate() + 60.0f, in.Coordinate() + 60.0f, in.Coordinate() * 2.0f, in.Coordinate() * 2.0f};
    if (options & 1) renderer.SetClip(clip);
    if (options & 2) renderer.SetTransform(ScreenAffine::Rotation(in.Coordinate(), PointF{in.Coordinate(), in.Coordinate()}));
    renderer.SetAntiAliasing((options & 4) == 0);
    const Color color = Color::FromBytes(in.Byte(), in.Byte(), in.Byte(), static_cast<uint8_t>(in.Byte() | 0x10));
    const ScreenShape shape = Shape(in);
    std::vector<ScreenShape> masks;
    const int maskCount = in.Byte() % 4;
    for (int m = 0; m < maskCount; ++m) masks.push_back(Shape(in));
    std::vector<const ScreenShape*> pointers;
    for (const ScreenShape& m : masks) pointers.push_back(&m);
    switch ((options >> 3) % 3) {
      case 0:
        renderer.FillShape(shape, color, pointers, MaskMode::CutOut);
        break;
      case 1:
        renderer.FillShape(shape, color, pointers, MaskMode::KeepInside);
        break;
      default: {
        const size_t half = pointers.size() / 2;
        renderer.FillShapeMasked(shape, color, std::span(pointers).first(half), std::span(pointers).subspan(half));
        break;
      }
    }
    if (clips != nullptr) clips->push_back((options & 1) ? clip : RectF{0, 0, Width, Height});
    renderer.ClearClip();
    renderer.ClearTransform();
  }
  renderer.EndFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Renderer> one, several;
  if (!one) {
    std::string error;
    one = Renderer::CreateHeadless(Width, Height, error);
    several = Renderer::CreateHeadless(Width, Height, error);
    Velmora::Fuzz::Check(one && several, "a headless renderer starts", error);
    one->SetDrawingThreads(1);
    several->SetDrawingThreads(3);
  }
  std::vector<RectF> clips;
  Draw(*one, Reader{data, size}, &clips);
  Draw(*several, Reader{data, size}, nullptr);
  const FrameImage a = one->Capture(), b = several->Capture();
  Velmora::Fuzz::Check(a.rgba == b.rgba, "a frame drawn in bands has the pixels of one drawn by one thread");
  // Pixels outside every call's clip keep the clear colour.
  for (int y = 0; y < Height; y += 3) {
    for (int x = 0; x < Width; x += 3) {
      bool reachable = false;
      for (const RectF& c : clips) {
        reachable = reachable || (static_cast<float>(x) + 1.0f > c.x && static_cast<float>(x) < c.x + c.w &&
                                  static_cast<float>(y) + 1.0f > c.y && static_cast<float>(y) < c.y + c.h);
      }
      if (!reachable) {
        Velmora::Fuzz::Check(a.At(x, y) == Color::FromBytes(10, 20, 30), "nothing is drawn outside a call's clip");
      }
    }
  }
  return 0;
}
