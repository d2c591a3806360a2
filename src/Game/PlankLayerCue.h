#pragma once
// The layer cue of a plank: a small mark in a tone step of the plank's colour (darker on light colours,
// lighter on dark ones), whose shape tells the layer apart where colours alone may not. It sits on a child of
// the plank at a spot of the template clear of the holes, drawn just above the plank. Main thread only.

#include <optional>

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Game/PlanksSkinData.h"

namespace Kiln {
class ShapeRenderer;
}

namespace Velmora {

class PlankLayerCue final : public Kiln::Component {
 public:
  // Size of the mark at scale 1: half its width, world units.
  static constexpr float MarkRadius = 0.18f;

  // anchor: where the mark sits in the plank's unrotated frame, world units; scale: the template's cue scale
  // (small planks get a smaller mark).
  PlankLayerCue(Kiln::Vector2 anchor, float scale) : anchor(anchor), scale(scale) {}

  // Draws the cue for a plank of that colour and sorting order; none hides it.
  void Draw(std::optional<LayerCue> cue, const Kiln::Color& plankColor, int plankSortingOrder);
  // The mark's colour on a plank of that colour.
  static Kiln::Color ToneStep(const Kiln::Color& plankColor);

  void Awake() override;

 private:
  Kiln::Vector2 anchor;
  float scale;
  Kiln::ShapeRenderer* renderer = nullptr;
};

}  // namespace Velmora
