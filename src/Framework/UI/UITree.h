#pragma once
// Walks of the UI hierarchy shared by drawing and hit-testing: which canvas an object belongs to, the
// opacity and input switches it inherits from canvas groups, and the drawing order of a canvas's objects.

#include <functional>

#include "Engine/Render/RenderTypes.h"

namespace Kiln {
class GameObject;
}

namespace Brindle {

class Canvas;

class UITree {
 public:
  // The nearest canvas on the object or above it, or nullptr.
  static Canvas* OwningCanvas(const Kiln::GameObject& object);
  // Product of every canvas group alpha on the object and above it.
  static float InheritedAlpha(const Kiln::GameObject& object);
  // False when a canvas group on the object or above it blocks no raycasts.
  static bool BlocksRaycasts(const Kiln::GameObject& object);
  // False when a canvas group on the object or above it is not interactable.
  static bool Interactable(const Kiln::GameObject& object);
  // The screen rectangle (pixels) the object's graphics are limited to: the intersection of the drawn
  // rectangles of every enabled RectMask on the object and above it. False when no mask limits it.
  static bool ClipRect(const Kiln::GameObject& object, Kiln::RectF& clip);
  // The overlap of two screen rectangles (empty, at the nearer corner, when they do not meet).
  static Kiln::RectF Intersect(const Kiln::RectF& a, const Kiln::RectF& b);
  // Calls visit for the layer's root and every active object drawn with it, in drawing order (parents
  // before children, siblings in order); subtrees of disabled or overriding nested canvases are skipped.
  static void ForEachInLayer(Kiln::GameObject& layerRoot, const std::function<void(Kiln::GameObject&)>& visit);
};

}  // namespace Brindle
