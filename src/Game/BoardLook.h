#pragma once
// The materials of the board's pieces, made by our own code (no image files): a wood grain for the board,
// translucent bevelled planks whose shadow grows with their layer, so the stacking order reads at a glance,
// holes with a shadowed far wall, and metal screw heads with a lit edge, a highlight and a sunken slot.
// Main thread only (the grain texture is made once, on first use).

#include <memory>

#include "Engine/Render/ShapeRenderer.h"

namespace Kiln {
class Texture;
}

namespace Velmora {

class BoardLook {
 public:
  // A 256 x 256 wood grain that tiles seamlessly: boards running left to right with grain lines and seams,
  // light values to be tinted by the board's colour.
  static std::shared_ptr<const Kiln::Texture> WoodGrain();
  static Kiln::ShapeShading Board();
  // A plank on the given layer (0 lowest): higher layers cast longer shadows.
  static Kiln::ShapeShading Plank(int layer);
  static Kiln::ShapeShading PlankHoleRim();
  static Kiln::ShapeShading BaseHoleRim();
  static Kiln::ShapeShading BaseHole();
  static Kiln::ShapeShading ScrewHead();
  static Kiln::ShapeShading ScrewSlot();
};

}  // namespace Velmora
