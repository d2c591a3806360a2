#pragma once
// A vertical scroll view. Its object is the viewport; `content` is a child anchored to the viewport's top
// (pivot at its top edge) whose height says how far it reaches. A drag anywhere in the view moves the content
// with the finger; let go, it keeps its speed and slows down (inertia), and it never leaves its range: from the
// content's top at the viewport's top (offset 0) to its bottom at the viewport's bottom (MaxOffset). The
// viewport clips the content (a RectMask is added to its object), so cards scrolled out of view are neither
// drawn nor tapped. A tap that does not move still clicks the button under it. On a desktop the mouse wheel
// over the view scrolls it too. Main thread only.

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/UI/IPointerDragHandler.h"

namespace Brindle {

class RectTransform;

class ScrollRect final : public Kiln::Component, public IPointerDragHandler {
 public:
  Kiln::ObjectPtr<RectTransform> content;
  // Keep moving after the finger lets go.
  bool inertia = true;
  // The share of the fling speed left after one second.
  float decelerationRate = 0.135f;
  // Canvas units one notch of the mouse wheel scrolls.
  float wheelStep = 160.0f;

  void Awake() override;
  void LateUpdate() override;

  // How far the content is scrolled down, canvas units (0: at the top).
  float ScrollOffset() const;
  // The largest offset: how much taller the content is than the viewport (0 when it fits).
  float MaxOffset() const;
  // Moves the content to an offset, kept within 0 … MaxOffset; stops a fling.
  void SetScrollOffset(float offset);
  void ScrollToTop() { SetScrollOffset(0.0f); }
  bool IsDragging() const { return dragging; }
  // The fling speed, canvas units per second (positive: scrolling down).
  float Velocity() const { return velocity; }

  void OnBeginDrag(Kiln::Vector2 pressPoint) override;
  void OnDrag(Kiln::Vector2 screenPoint) override;
  void OnEndDrag(Kiln::Vector2 screenPoint) override;
  // Turning the wheel away from the player scrolls towards the top, as on any desktop.
  void OnWheel(float notches) override;

 private:
  // Pixels per canvas unit of the canvas the view is drawn on.
  float PixelsPerUnit() const;
  void Place(float offset);

  bool dragging = false;
  float dragStartOffset = 0.0f;
  float dragStartY = 0.0f;
  float velocity = 0.0f;
};

}  // namespace Brindle
