#pragma once
// The base of everything drawn in the world (shapes, world text): a sorting order and the list of enabled
// renderers the render system draws each frame. Drawing order: ascending sorting order, then farther depth
// first (larger z is farther from the camera), then the order in which the renderers were enabled.
//
// A renderer is in the draw list while it is enabled on an active object. Main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/ScreenShape.h"
#include "Engine/Render/SpanRasterizer.h"

namespace Kiln {

class Renderer;
class OrthoCamera;
class SpriteMask;

// Whether sprite masks affect a renderer, and how.
enum class SpriteMaskInteraction {
  None,                // masks are ignored
  VisibleInsideMask,   // only the parts under a mask that applies are drawn
  VisibleOutsideMask,  // the area of every mask that applies is cut out
};

class WorldRenderer : public Component {
 public:
  // Sorting order: lower orders are drawn first (further back).
  int SortingOrder() const { return sortingOrder; }
  // Sets the sorting order.
  void SetSortingOrder(int value) { sortingOrder = value; }
  // How masks affect this renderer (default None).
  SpriteMaskInteraction MaskInteraction() const { return maskInteraction; }
  // Sets how masks affect this renderer.
  void SetMaskInteraction(SpriteMaskInteraction value) { maskInteraction = value; }
  // Depth used to break sorting-order ties: the world z of the object.
  float Depth() const;
  // Sequence number of the last enable (tie-break after depth).
  uint64_t EnableSequence() const { return enableSequence; }

  // Draws this renderer. masks are the projected shapes of the masks that apply to it (already chosen by
  // the render system); the mode follows MaskInteraction.
  virtual void Draw(Renderer& renderer, const OrthoCamera& camera,
                    std::span<const ScreenShape* const> masks) = 0;

  // Every renderer enabled on an active object, in no particular order (SortedForDrawing orders them).
  static const std::vector<WorldRenderer*>& EnabledRenderers();
  // The enabled renderers in drawing order.
  static std::vector<WorldRenderer*> SortedForDrawing();

  void OnEnable() override;
  void OnDisable() override;
  ~WorldRenderer() override;

 protected:
  // The mask mode this renderer's interaction asks for.
  MaskMode ModeForMasks() const;

 private:
  int sortingOrder = 0;
  SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;
  uint64_t enableSequence = 0;
  // Place in the list of enabled renderers (NotListed while disabled), so enabling and disabling cost the
  // same however many renderers a board has.
  static constexpr size_t NotListed = static_cast<size_t>(-1);
  size_t listSlot = NotListed;
  void Unlist();
};

}  // namespace Kiln
