// Headless frames of a busy board at 540 × 960 and 1080 × 1920: 60 planks (concave outlines, 1–3 holes each,
// every hole a mask on its own plank plus an outline ring), 150 circles (board holes, screws, shadows) over a
// board, and 10 text labels in a screen layer. RenderFrame measures RenderSystem::RenderFrame with the
// renderer's drawing threads (up to 4); RenderFrameOneCore the same on the calling thread alone, anti-aliased
// and point-sampled (the same pipeline without coverage: the peer of the anti-aliased frame). The BoardShapes
// benchmarks fill the board's shapes alone on one thread, anti-aliased, point-sampled and through Cairo, so
// the three stand side by side in one run; Cairo's run also reports how far its edge pixels lie from ours.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#ifdef VELMORA_BENCH_CAIRO
#include <cairo.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Render/SpriteMask.h"
#include "Engine/Render/TextEngine.h"
#include "Engine/Render/WorldRenderer.h"

namespace {

using namespace Kiln;

// A plank outline: a long bar with a notch on one side, so it is concave like the authored shapes.
std::vector<Vector2> PlankOutline(float length, float width) {
  float hl = length * 0.5f, hw = width * 0.5f;
  return {{-hl, -hw}, {hl, -hw}, {hl, hw}, {0.2f, hw}, {0.0f, hw * 0.4f}, {-0.2f, hw}, {-hl, hw}};
}

void BuildBoard(bool translucent) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-2.4f, 2.4f), y(-4.0f, 4.0f), angle(0.0f, 180.0f);
  const Color layers[] = {Color::FromBytes(231, 76, 60), Color::FromBytes(52, 152, 219), Color::FromBytes(46, 204, 113),
                          Color::FromBytes(241, 196, 15), Color::FromBytes(155, 89, 182)};
  float alpha = translucent ? 0.9f : 1.0f;

  GameObject* board = GameObject::Create("board");
  board->GetTransform().SetLocalPosition(Vector3{0, 0, 1});
  auto* boardShape = board->AddComponent<ShapeRenderer>();
  boardShape->SetShape(ShapeGeometry::RoundedRect(Vector2{5.4f, 9.0f}, 0.3f));
  boardShape->SetColor(Color::FromBytes(60, 64, 80).WithAlpha(alpha));
  boardShape->SetSortingOrder(-10);

  for (int i = 0; i < 60; ++i) {
    int layer = i / 12;
    GameObject* plank = GameObject::Create("plank");
    plank->GetTransform().SetLocalPosition(Vector3{x(random), y(random), -0.01f * (layer + 1)});
    plank->GetTransform().SetLocalEulerAngles(Vector3{0, 0, angle(random)});
    auto* shape = plank->AddComponent<ShapeRenderer>();
    float length = 1.6f + static_cast<float>(i % 4) * 0.4f;
    shape->SetShape(ShapeGeometry::Polygon(PlankOutline(length, 0.5f)));
    shape->SetColor(layers[layer].WithAlpha(alpha));
    shape->SetSortingOrder(2 * i);
    shape->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    int holes = 1 + i % 3;
    for (int h = 0; h < holes; ++h) {
      float offset = holes == 1 ? 0.0f : (static_cast<float>(h) / (holes - 1) - 0.5f) * (length - 0.5f);
      GameObject* hole = GameObject::Create("hole", &plank->GetTransform());
      hole->GetTransform().SetLocalPosition(Vector3{offset, 0, -0.005f});
      auto* outline = hole->AddComponent<ShapeRenderer>();
      outline->SetShape(ShapeGeometry::Ring(0.2f, 0.15f));
      outline->SetColor(Color::FromBytes(30, 30, 30).WithAlpha(alpha));
      outline->SetSortingOrder(2 * i + 1);
      auto* mask = hole->AddComponent<SpriteMask>();
      mask->SetShape(ShapeGeometry::Circle(0.15f));
      mask->SetCustomRange(2 * i - 1, 2 * i);
    }
  }
  for (int i = 0; i < 150; ++i) {
    GameObject* circle = GameObject::Create("circle");
    circle->GetTransform().SetLocalPosition(Vector3{x(random), y(random), i % 3 == 0 ? 0.9f : 0.0f});
    auto* shape = circle->AddComponent<ShapeRenderer>();
    shape->SetShape(ShapeGeometry::Circle(i % 3 == 0 ? 0.16f : 0.12f));
    shape->SetColor(Color::FromBytes(200, 200, 210).WithAlpha(alpha));
    shape->SetSortingOrder(i % 3 == 0 ? -5 : 200);
  }
}

// The world of the busy board as screen shapes, in drawing order, with the masks that cut each one.
struct ShapeCall {
  ScreenShape shape;
  Color color;
  std::vector<ScreenShape> cuts;
};

std::vector<ShapeCall> ProjectedBoard(const OrthoCamera& camera) {
  std::vector<ShapeCall> calls;
  for (WorldRenderer* r : WorldRenderer::SortedForDrawing()) {
    auto* shape = dynamic_cast<ShapeRenderer*>(r);
    if (shape == nullptr) continue;
    ShapeCall call{shape->ProjectedShape(camera), shape->GetColor(), {}};
    if (r->MaskInteraction() == SpriteMaskInteraction::VisibleOutsideMask) {
      for (SpriteMask* mask : SpriteMask::EnabledMasks()) {
        if (mask->Affects(*r)) call.cuts.push_back(mask->ProjectedShape(camera));
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

struct Scene {
  std::unique_ptr<App> app;
  std::unique_ptr<RenderSystem> render;

  Scene(int width, int height, bool translucent, bool labels) {
    AppOptions options;
    options.width = width;
    options.height = height;
    app = std::make_unique<App>(options);
    render = std::make_unique<RenderSystem>(*app);
    render->Camera().SetSize(5.0f);
    BuildBoard(translucent);
    if (labels) {
      render->AddScreenLayer(0, [height](Renderer& r) {
        TextStyle style;
        style.fontSize = 28.0f * static_cast<float>(height) / 960.0f;
        style.color = Color::FromBytes(255, 255, 255);
        const float line = 40.0f * static_cast<float>(height) / 960.0f;
        for (int i = 0; i < 10; ++i) {
          r.DrawText("Label " + std::to_string(i) + " <color=#ffd700>+25</color> <sprite name=coin>",
                     RectF{20, 20.0f + line * static_cast<float>(i), static_cast<float>(r.Width()) - 40.0f, line}, style);
        }
      });
    }
    app->Step();  // objects wake and the text cache fills
  }
  ~Scene() {
    render.reset();
    app.reset();
  }
};

const char* SizeLabel(int64_t height) { return height >= 1920 ? "1080x1920" : "540x960"; }

// The whole frame (board, masks, labels) as the game draws it, changed every time so nothing is skipped.
void RenderFrame(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const bool translucent = state.range(1) != 0;
  Scene scene(height * 9 / 16, height, translucent, true);
  for (auto _ : state) {
    scene.render->GetRenderer()->RedrawNextFrame();
    scene.render->RenderFrame();
  }
  state.SetLabel(std::string(SizeLabel(height)) + (translucent ? ", every colour translucent" : ", opaque colours"));
}
BENCHMARK(RenderFrame)->Args({960, 0})->Args({960, 1})->Args({1920, 0})->Args({1920, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// The opaque frame on one core: anti-aliased (range 1 = 1) and point-sampled (0).
void RenderFrameOneCore(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const bool antiAliased = state.range(1) != 0;
  Scene scene(height * 9 / 16, height, false, true);
  Renderer& renderer = *scene.render->GetRenderer();
  renderer.SetDrawingThreads(1);
  renderer.SetAntiAliasing(antiAliased);
  for (auto _ : state) {
    renderer.RedrawNextFrame();
    scene.render->RenderFrame();
  }
  state.SetLabel(std::string(SizeLabel(height)) + (antiAliased ? ", anti-aliased" : ", point-sampled"));
}
BENCHMARK(RenderFrameOneCore)->Args({960, 1})->Args({960, 0})->Args({1920, 1})->Args({1920, 0})->Unit(benchmark::kMillisecond);

// The board's shapes alone, three ways: anti-aliased by exact coverage (the game), point-sampled without
// anti-aliasing (the renderer before coverage), and Cairo filling the same paths anti-aliased.
void FillShapes(Renderer& renderer, const std::vector<ShapeCall>& calls) {
  renderer.BeginFrame(Color::FromBytes(40, 46, 60));
  std::vector<const ScreenShape*> cuts;
  for (const ShapeCall& call : calls) {
    cuts.clear();
    for (const ScreenShape& cut : call.cuts) cuts.push_back(&cut);
    renderer.FillShape(call.shape, call.color, cuts, cuts.empty() ? MaskMode::None : MaskMode::CutOut);
  }
}

void DrawShapes(Renderer& renderer, const std::vector<ShapeCall>& calls) {
  FillShapes(renderer, calls);
  renderer.EndFrame();
}

// The board's shapes as the renderer draws them, anti-aliased or not.
FrameImage CaptureShapes(Renderer& renderer, const std::vector<ShapeCall>& calls, bool antiAliased) {
  renderer.SetAntiAliasing(antiAliased);
  renderer.RedrawNextFrame();
  FillShapes(renderer, calls);
  FrameImage image = renderer.Capture();
  renderer.EndFrame();
  return image;
}

void BoardShapes(benchmark::State& state, bool antiAliased) {
  const int height = static_cast<int>(state.range(0));
  Scene scene(height * 9 / 16, height, false, false);
  const std::vector<ShapeCall> calls = ProjectedBoard(scene.render->Camera());
  Renderer& renderer = *scene.render->GetRenderer();
  renderer.SetAntiAliasing(antiAliased);
  renderer.SetDrawingThreads(1);  // Cairo draws on one thread
  for (auto _ : state) {
    renderer.RedrawNextFrame();
    DrawShapes(renderer, calls);
  }
  state.SetLabel(SizeLabel(height));
}
void BoardShapesAntiAliased(benchmark::State& state) { BoardShapes(state, true); }
void BoardShapesAliased(benchmark::State& state) { BoardShapes(state, false); }
BENCHMARK(BoardShapesAntiAliased)->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BoardShapesAliased)->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_BENCH_CAIRO
void CairoPath(cairo_t* cr, const ScreenShape& shape) {
  switch (shape.kind) {
    case ScreenShape::Kind::Polygon:
      for (const auto& contour : shape.contours) {
        if (contour.size() < 3) continue;
        cairo_move_to(cr, contour[0].x, contour[0].y);
        for (size_t i = 1; i < contour.size(); ++i) cairo_line_to(cr, contour[i].x, contour[i].y);
        cairo_close_path(cr);
      }
      return;
    case ScreenShape::Kind::Circle:
    case ScreenShape::Kind::Ring:
      cairo_new_sub_path(cr);
      cairo_arc(cr, shape.center.x, shape.center.y, shape.radius, 0.0, 2.0 * M_PI);
      cairo_close_path(cr);
      if (shape.kind == ScreenShape::Kind::Ring && shape.innerRadius > 0.0f) {
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, shape.center.x, shape.center.y, shape.innerRadius, 2.0 * M_PI, 0.0);
        cairo_close_path(cr);
      }
      return;
    case ScreenShape::Kind::RoundedRect: {
      const RectF& r = shape.rect;
      const double radius = std::min<double>(shape.cornerRadius, std::min(r.w, r.h) * 0.5);
      cairo_new_sub_path(cr);
      cairo_arc(cr, r.x + r.w - radius, r.y + radius, radius, -M_PI / 2, 0);
      cairo_arc(cr, r.x + r.w - radius, r.y + r.h - radius, radius, 0, M_PI / 2);
      cairo_arc(cr, r.x + radius, r.y + r.h - radius, radius, M_PI / 2, M_PI);
      cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      return;
    }
  }
}

void BoardShapesCairo(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const int width = height * 9 / 16;
  Scene scene(width, height, false, false);
  const std::vector<ShapeCall> calls = ProjectedBoard(scene.render->Camera());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 40 / 255.0, 46 / 255.0, 60 / 255.0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const ShapeCall& call : calls) {
      // A hole cuts its own plank only: the plank's path with the holes' paths, filled even-odd inside the
      // plank (a hole may reach past the plank's edge, into the notch, where even-odd alone would fill it).
      CairoPath(cr, call.shape);
      if (!call.cuts.empty()) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip_preserve(cr);
        for (const ScreenShape& cut : call.cuts) CairoPath(cr, cut);
      }
      cairo_set_fill_rule(cr, call.cuts.empty() ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_set_source_rgba(cr, call.color.r, call.color.g, call.color.b, call.color.a);
      cairo_fill(cr);
      if (!call.cuts.empty()) cairo_reset_clip(cr);
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  // Equal quality, shown in the same run: over the edge pixels (where anti-aliasing changes the frame),
  // the mean difference between Cairo's frame and ours, as a share of full scale. Both cover each pixel by
  // its area inside the shapes, so the two should agree to a small fraction of the 1/16 allowed against
  // an exact reference. Pixels anywhere whose colours lie more than 24 of 255 apart would mean the two
  // drew different shapes.
  Renderer& renderer = *scene.render->GetRenderer();
  renderer.SetDrawingThreads(1);
  const FrameImage ours = CaptureShapes(renderer, calls, true);
  const FrameImage aliased = CaptureShapes(renderer, calls, false);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  double difference = 0.0;
  int64_t edgePixels = 0, differentPixels = 0;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 4;
      // Every pixel is opaque (an opaque clear under opaque shapes), so Cairo's premultiplied ARGB is plain.
      const uint32_t argb = row[x];
      const int cairoRgb[3] = {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                               static_cast<int>(argb & 0xff)};
      int apart = 0;
      for (int c = 0; c < 3; ++c) apart = std::max(apart, std::abs(static_cast<int>(ours.rgba[i + c]) - cairoRgb[c]));
      if (apart > 24) ++differentPixels;
      if (std::equal(&ours.rgba[i], &ours.rgba[i] + 3, &aliased.rgba[i])) continue;
      for (int c = 0; c < 3; ++c) difference += std::abs(static_cast<int>(ours.rgba[i + c]) - cairoRgb[c]) / 255.0;
      ++edgePixels;
    }
  }
  state.counters["edge_pixels"] = static_cast<double>(edgePixels);
  state.counters["different_pixels"] = static_cast<double>(differentPixels);
  state.counters["edge_difference_vs_ours"] = edgePixels > 0 ? difference / (3.0 * static_cast<double>(edgePixels)) : 0.0;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetLabel(SizeLabel(height));
}
BENCHMARK(BoardShapesCairo)->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

VELMORA_BENCHMARK_MAIN()
