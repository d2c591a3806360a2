#pragma once
// A screen-space overlay canvas: the root of a UI tree drawn over the world, or a nested canvas inside
// another one. Canvases are drawn by ascending sorting order (ties in creation order); a nested canvas is
// drawn with its parent unless it overrides sorting. A disabled canvas draws nothing and is not hit.
//
// A root canvas's rectangle is the screen in canvas units: the screen size divided by the scale factor
// (from its CanvasScaler, 1 without one), whatever its RectTransform says. Main thread only.

#include <vector>

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"

namespace Kiln {
class Renderer;
}

namespace Brindle {

class RectTransform;

class Canvas final : public Kiln::Component {
 public:
  // Order among canvases; higher is drawn later (on top) and hit first.
  int sortingOrder = 0;
  // Nested canvases only: true draws this canvas at its own sortingOrder instead of with its parent.
  bool overrideSorting = false;

  void Awake() override;
  void OnDestroy() override;

  // True when no canvas above this one in the hierarchy.
  bool IsRootCanvas() const;
  // The root canvas of this canvas (itself when root).
  Canvas* RootCanvas();
  // Pixels per canvas unit of the root canvas for the current screen.
  float ScaleFactor() const;
  // The canvas's size in canvas units.
  Kiln::Vector2 Size() const;
  // Root-canvas units -> screen pixels (origin top-left) and back.
  Kiln::Vector2 CanvasToScreen(Kiln::Vector2 canvasPoint) const;
  Kiln::Vector2 ScreenToCanvas(Kiln::Vector2 screenPoint) const;
  // True when this canvas and every canvas above it are enabled and active.
  bool IsDrawn() const;
  // The sorting order this canvas is drawn at (its own when root or overriding, else its parent's).
  int EffectiveSortingOrder() const;

  // Every live canvas in creation order.
  static const std::vector<Canvas*>& All();
  // The canvases drawn as separate layers (roots and overriding nested canvases), in drawing order.
  static std::vector<Canvas*> Layers();
  // Draws every UI layer (call after the world is drawn). The label of an input field is drawn by its
  // field (scrolled to the caret, with selection and caret while focused).
  static void DrawAll(Kiln::Renderer& renderer);
};

}  // namespace Brindle
