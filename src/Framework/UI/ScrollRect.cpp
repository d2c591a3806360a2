#include "Framework/UI/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Time.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectMask.h"
#include "Framework/UI/RectTransform.h"

namespace Brindle {

namespace {

// Below this speed (canvas units per second) a fling has ended.
constexpr float RestingSpeed = 1.0f;

}  // namespace

void ScrollRect::Awake() {
  RectTransform::Ensure(GetGameObject());
  if (GetComponent<RectMask>() == nullptr) GetGameObject().AddComponent<RectMask>();
}

float ScrollRect::ScrollOffset() const { return content ? content->AnchoredPosition().y : 0.0f; }

float ScrollRect::MaxOffset() const {
  const auto* view = GetComponent<RectTransform>();
  if (!content || view == nullptr) return 0.0f;
  return std::max(0.0f, content->Size().y - view->Size().y);
}

void ScrollRect::Place(float offset) {
  if (!content) return;
  content->SetAnchoredPosition({content->AnchoredPosition().x, std::clamp(offset, 0.0f, MaxOffset())});
}

void ScrollRect::SetScrollOffset(float offset) {
  velocity = 0.0f;
  Place(offset);
}

float ScrollRect::PixelsPerUnit() const {
  const auto* view = GetComponent<RectTransform>();
  Canvas* canvas = view != nullptr ? view->RootCanvas() : nullptr;
  return canvas != nullptr ? std::max(canvas->ScaleFactor(), 1e-4f) : 1.0f;
}

void ScrollRect::OnBeginDrag(Kiln::Vector2 pressPoint) {
  dragging = true;
  velocity = 0.0f;
  dragStartOffset = ScrollOffset();
  dragStartY = pressPoint.y;
}

void ScrollRect::OnDrag(Kiln::Vector2 screenPoint) {
  if (!dragging) return;
  const float before = ScrollOffset();
  // Screen y grows downwards: a finger moving up scrolls the content up, towards its end.
  Place(dragStartOffset + (dragStartY - screenPoint.y) / PixelsPerUnit());
  const float dt = Kiln::Time::UnscaledDeltaTime();
  if (dt > 0.0f) {
    // Smoothed over a few frames, so one uneven frame does not decide the fling.
    const float instant = (ScrollOffset() - before) / dt;
    velocity += (instant - velocity) * std::min(1.0f, dt * 10.0f);
  }
}

void ScrollRect::OnEndDrag(Kiln::Vector2 screenPoint) {
  OnDrag(screenPoint);
  dragging = false;
  if (!inertia) velocity = 0.0f;
}

void ScrollRect::OnWheel(float notches) {
  if (dragging) return;
  SetScrollOffset(ScrollOffset() - notches * wheelStep);
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  const float offset = ScrollOffset();
  // The content may have shrunk (a rebuild) since the last frame.
  if (offset > MaxOffset() || offset < 0.0f) Place(offset);
  if (dragging || velocity == 0.0f) return;
  const float dt = Kiln::Time::UnscaledDeltaTime();
  Place(ScrollOffset() + velocity * dt);
  velocity *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
  const float now = ScrollOffset();
  if (std::fabs(velocity) < RestingSpeed || now <= 0.0f || now >= MaxOffset()) velocity = 0.0f;
}

}  // namespace Brindle
