// One headless frame of a busy board at 540 × 960: 60 planks (concave outlines, 1–3 holes each, every hole
// a mask on its own plank plus an outline ring), 150 circles (board holes, screws, shadows) over a board,
// and 10 text labels in a screen layer. Measures RenderSystem::RenderFrame only.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Render/SpriteMask.h"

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

void RenderFrame(benchmark::State& state) {
  bool translucent = state.range(0) != 0;
  auto app = std::make_unique<App>(AppOptions{});
  auto render = std::make_unique<RenderSystem>(*app);
  render->Camera().SetSize(5.0f);
  BuildBoard(translucent);
  render->AddScreenLayer(0, [](Renderer& r) {
    TextStyle style;
    style.fontSize = 28;
    style.color = Color::FromBytes(255, 255, 255);
    for (int i = 0; i < 10; ++i) {
      r.DrawText("Label " + std::to_string(i) + " <color=#ffd700>+25</color> <sprite name=coin>",
                 RectF{20, 20.0f + 40.0f * i, 500, 40}, style);
    }
  });
  app->Step();  // objects wake and the text cache fills
  for (auto _ : state) {
    render->GetRenderer()->RedrawNextFrame();
    render->RenderFrame();
  }
  state.SetLabel(translucent ? "every colour translucent" : "opaque colours");
  render.reset();
  app.reset();
}
BENCHMARK(RenderFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
