/*
 * Draws a small mark on a plank, built from simple shapes sized by one radius. Draw must run after
 * the plank has its scale and colour, because it divides by the first and derives the mark's tone
 * from the second. A call with a cue sets shape, place, colour and order anew, so a reused plank
 * shows nothing of its last stage.
 */
#include "Game/PlankLayerCue.h"

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Engine/Render/ShapeGeometry.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Game/ColorVision.h"

namespace Velmora {

namespace {

Kiln::ShapeGeometry Rect(float cx, float cy, float halfW, float halfH) {
  return Kiln::ShapeGeometry::Polygon({{cx - halfW, cy - halfH}, {cx + halfW, cy - halfH}, {cx + halfW, cy + halfH},
                                       {cx - halfW, cy + halfH}});
}

// The mark's outline, r across from its middle.
Kiln::ShapeGeometry MarkShape(LayerCue cue, float r) {
  switch (cue) {
    case LayerCue::Dot: return Kiln::ShapeGeometry::Circle(0.8f * r);
    case LayerCue::Ring: return Kiln::ShapeGeometry::Ring(r, 0.5f * r);
    case LayerCue::Bar: return Rect(0, 0, 1.1f * r, 0.32f * r);
    case LayerCue::Cross: {
      // The upright bar's single piece joins the level bar's, so both draw as one shape.
      Kiln::ShapeGeometry g = Rect(0, 0, 1.05f * r, 0.3f * r);
      g.pieces.push_back(Rect(0, 0, 0.3f * r, 1.05f * r).pieces.front());
      return g;
    }
    case LayerCue::Diamond: return Kiln::ShapeGeometry::Polygon({{0, -1.15f * r}, {0.85f * r, 0}, {0, 1.15f * r}, {-0.85f * r, 0}});
    case LayerCue::Triangle: return Kiln::ShapeGeometry::Polygon({{-r, -0.8f * r}, {r, -0.8f * r}, {0, r}});
    case LayerCue::Pair: {
      // Two squares 0.8 r wide with a gap of 0.6 r: at r = 0.18, about 0.144 and 0.108 units.
      Kiln::ShapeGeometry g = Kiln::ShapeGeometry::Polygon({{-1.1f * r, -0.4f * r}, {-0.3f * r, -0.4f * r}, {-0.3f * r, 0.4f * r}, {-1.1f * r, 0.4f * r}});
      g.pieces.push_back({{0.3f * r, -0.4f * r}, {1.1f * r, -0.4f * r}, {1.1f * r, 0.4f * r}, {0.3f * r, 0.4f * r}});
      return g;
    }
  }
  return Kiln::ShapeGeometry::Circle(r);
}

}  // namespace

void PlankLayerCue::Awake() { renderer = GetComponent<Kiln::ShapeRenderer>(); }

// Above luminance 0.25 a channel of 0.8 drops to 0.336; at or below it a channel of 0.2 rises to
// 0.72. Alpha is kept.
Kiln::Color PlankLayerCue::ToneStep(const Kiln::Color& c) {
  if (ColorVision::Luminance(c) > 0.25f) return {c.r * 0.42f, c.g * 0.42f, c.b * 0.42f, c.a};
  return {c.r + (1 - c.r) * 0.65f, c.g + (1 - c.g) * 0.65f, c.b + (1 - c.b) * 0.65f, c.a};
}

void PlankLayerCue::Draw(std::optional<LayerCue> cue, const Kiln::Color& plankColor, int plankSortingOrder) {
  if (renderer == nullptr) return;
  renderer->SetEnabled(cue.has_value());
  if (!cue) return;
  // Like the plank's holes, the mark keeps its size and place in world units whatever the plank's scale.
  Kiln::Transform& t = GetTransform();
  const Kiln::Vector3 plankScale = t.Parent() != nullptr ? t.Parent()->LocalScale() : Kiln::Vector3::One();
  // At plank scale 2 an anchor x of 0.6 becomes 0.3 locally, which the parent doubles back to 0.6.
  t.SetLocalPosition({anchor.x / plankScale.x, anchor.y / plankScale.y, -0.002f / plankScale.z});
  t.SetLocalScale({1.0f / plankScale.x, 1.0f / plankScale.y, 1.0f / plankScale.z});
  renderer->SetShape(MarkShape(*cue, MarkRadius * scale));
  renderer->SetColor(ToneStep(plankColor));
  renderer->SetSortingOrder(plankSortingOrder + 1);
}

}  // namespace Velmora
