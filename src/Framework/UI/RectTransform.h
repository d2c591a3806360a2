#pragma once
// The rectangle of a UI object inside its parent's rectangle: anchors (fractions of the parent), offsets
// (canvas units) and a pivot. Canvas units grow to the right and upwards from the canvas's lower-left
// corner; a root canvas is as large as the screen divided by its scale factor.
//
//   anchor box  = parent min + anchorMin · parent size … parent min + anchorMax · parent size
//   size        = anchor box size + sizeDelta
//   pivot point = anchor box min + anchor box size · pivot + anchoredPosition
// offsetMin/offsetMax are the same rectangle expressed as distances from the anchor box corners.
// The transform's local scale scales the rectangle and its children around the pivot point; its z rotation
// turns the drawn rectangle and its children about the pivot point (ScreenTurn), for drawing and hit-testing.

#include "Engine/Component.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/ScreenAffine.h"
#include "Engine/Vector.h"

namespace Brindle {

class Canvas;

// A rectangle in canvas units: lower-left corner and size.
struct UIRect {
  Kiln::Vector2 min;
  Kiln::Vector2 size;
  Kiln::Vector2 Max() const { return min + size; }
  Kiln::Vector2 Center() const { return min + size * 0.5f; }
  bool Contains(Kiln::Vector2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
  bool operator==(const UIRect&) const = default;
};

class RectTransform final : public Kiln::Component {
 public:
  Kiln::Vector2 AnchorMin() const { return anchorMin; }
  Kiln::Vector2 AnchorMax() const { return anchorMax; }
  Kiln::Vector2 Pivot() const { return pivot; }
  Kiln::Vector2 AnchoredPosition() const { return anchoredPosition; }
  Kiln::Vector2 SizeDelta() const { return sizeDelta; }
  void SetAnchorMin(Kiln::Vector2 value) { anchorMin = value; }
  void SetAnchorMax(Kiln::Vector2 value) { anchorMax = value; }
  void SetAnchors(Kiln::Vector2 min, Kiln::Vector2 max) { anchorMin = min; anchorMax = max; }
  void SetPivot(Kiln::Vector2 value) { pivot = value; }
  void SetAnchoredPosition(Kiln::Vector2 value) { anchoredPosition = value; }
  void SetSizeDelta(Kiln::Vector2 value) { sizeDelta = value; }
  // Lower-left corner relative to the anchor box's lower-left corner.
  Kiln::Vector2 OffsetMin() const;
  // Upper-right corner relative to the anchor box's upper-right corner.
  Kiln::Vector2 OffsetMax() const;
  void SetOffsetMin(Kiln::Vector2 value);
  void SetOffsetMax(Kiln::Vector2 value);
  // Anchors 0,0 to 1,1 with zero offsets: fills the parent.
  void Stretch();
  // Centred anchors and pivot with the given size at anchored position (0, 0).
  void SetCentered(Kiln::Vector2 size);

  // The rectangle in its parent's space (before this object's scale).
  UIRect LocalRect() const;
  // The rectangle as drawn, in root-canvas units (scales of this object and its ancestors applied).
  UIRect CanvasRect() const;
  // The rectangle's size in its own units (what children lay out in).
  Kiln::Vector2 Size() const { return LocalRect().size; }
  // The root canvas this rectangle is drawn on, or nullptr.
  Canvas* RootCanvas() const;
  // The drawn rectangle in screen pixels (origin top-left).
  Kiln::RectF ScreenRect() const;

  // The turn applied to ScreenRect when drawn: this object's and its UI ancestors' z rotations, each about
  // its own pivot point (counter-clockwise for positive degrees, as on the canvas). Identity when unturned.
  Kiln::ScreenAffine ScreenTurn() const;
  // True when a screen point lies on the drawn (turned) rectangle.
  bool ScreenContains(Kiln::Vector2 screenPoint) const;

  // Adds a RectTransform to the object (or returns its existing one).
  static RectTransform* Ensure(Kiln::GameObject& object);

 private:
  struct Mapping {
    Kiln::Vector2 offset{0.0f, 0.0f};
    Kiln::Vector2 scale{1.0f, 1.0f};
    Kiln::Vector2 Apply(Kiln::Vector2 p) const { return {offset.x + p.x * scale.x, offset.y + p.y * scale.y}; }
  };
  // This object's rectangle in parent space and the mapping from its own space to root-canvas units.
  void Resolve(UIRect& localRect, Mapping& ownSpace) const;
  UIRect ParentRect(Mapping& parentSpace) const;

  Kiln::Vector2 anchorMin{0.5f, 0.5f};
  Kiln::Vector2 anchorMax{0.5f, 0.5f};
  Kiln::Vector2 pivot{0.5f, 0.5f};
  Kiln::Vector2 anchoredPosition{0.0f, 0.0f};
  Kiln::Vector2 sizeDelta{100.0f, 100.0f};
};

}  // namespace Brindle
