#pragma once
// A sprite mask: a shape (in its object's local units, placed by its world transform) that cuts into
// other renderers whose MaskInteraction is not None. Which renderers it reaches:
// - with a target set, that one renderer only;
// - otherwise, with a custom range, renderers whose sorting order o satisfies back < o <= front;
// - otherwise every renderer that interacts with masks.
// The plank holes use the range (plank order − 1, plank order], so a hole cuts its own plank and lets the
// planks below show through, while the planks above and the hole's own outline are untouched.
// Main thread only.

#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Render/ShapeGeometry.h"

namespace Kiln {

class OrthoCamera;
class WorldRenderer;

class SpriteMask : public Component {
 public:
  // The mask shape in local units (default: a circle of radius 0.5).
  const ShapeGeometry& Shape() const { return shape; }
  // Replaces the mask shape.
  void SetShape(ShapeGeometry value) { shape = std::move(value); }

  // Limits the mask to renderers with back < sorting order <= front.
  void SetCustomRange(int backExclusive, int frontInclusive);
  // Back to reaching every interacting renderer.
  void ClearCustomRange() { customRange = false; }
  bool HasCustomRange() const { return customRange; }
  int BackSortingOrder() const { return backSortingOrder; }
  int FrontSortingOrder() const { return frontSortingOrder; }
  // Limits the mask to one renderer (nullptr: no target). The target is not owned.
  void SetTarget(WorldRenderer* renderer) { target = renderer; }
  // The target, or nullptr (also when the target was destroyed).
  WorldRenderer* Target() const { return target.Get(); }

  // True when this mask cuts into renderer (its interaction not considered).
  bool Affects(const WorldRenderer& renderer) const;
  // The mask shape on screen for this frame's transform and camera.
  ScreenShape ProjectedShape(const OrthoCamera& camera) const;

  // Every mask enabled on an active object.
  static const std::vector<SpriteMask*>& EnabledMasks();

  void OnEnable() override;
  void OnDisable() override;

 private:
  ShapeGeometry shape = ShapeGeometry::Circle(0.5f);
  bool customRange = false;
  int backSortingOrder = 0;
  int frontSortingOrder = 0;
  ObjectPtr<WorldRenderer> target;
  // Where this mask stands in the list of enabled masks (valid while listed).
  size_t listSlot = 0;
  bool listed = false;
};

}  // namespace Kiln
