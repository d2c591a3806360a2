/*
 * Works out where a UI rectangle lies by climbing the hierarchy: Resolve asks ParentRect for the
 * parent's rectangle and mapping, which resolves the parent in turn, until a root canvas or an
 * object without a UI parent ends the climb. Nothing is cached, so a query reflects the current
 * anchors, offsets and scales, at a cost that grows with depth. CanvasRect applies the mapping and
 * ScreenRect converts the result to pixels. Rotation stays out of these rectangles and is supplied
 * separately by ScreenTurn.
 */
#include "Framework/UI/RectTransform.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Screen.h"

namespace Brindle {

namespace {

Kiln::Vector2 Mul(Kiln::Vector2 a, Kiln::Vector2 b) { return {a.x * b.x, a.y * b.y}; }

}  // namespace

RectTransform* RectTransform::Ensure(Kiln::GameObject& object) {
  if (auto* existing = object.GetComponent<RectTransform>()) return existing;
  return object.AddComponent<RectTransform>();
}

Kiln::Vector2 RectTransform::OffsetMin() const { return anchoredPosition - Mul(sizeDelta, pivot); }

Kiln::Vector2 RectTransform::OffsetMax() const {
  return anchoredPosition + Mul(sizeDelta, Kiln::Vector2{1.0f - pivot.x, 1.0f - pivot.y});
}

// Moves the lower-left corner and leaves the upper-right one in place. With pivot 0.5, sizeDelta
// 100 and position 0, OffsetMin is -50; setting -30 gives size 80 and position 10, so OffsetMax is
// still 10 + 40 = 50.
void RectTransform::SetOffsetMin(Kiln::Vector2 value) {
  const Kiln::Vector2 offset = value - OffsetMin();
  sizeDelta -= offset;
  anchoredPosition += Mul(offset, Kiln::Vector2{1.0f - pivot.x, 1.0f - pivot.y});
}

void RectTransform::SetOffsetMax(Kiln::Vector2 value) {
  const Kiln::Vector2 offset = value - OffsetMax();
  sizeDelta += offset;
  anchoredPosition += Mul(offset, pivot);
}

void RectTransform::Stretch() {
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  anchoredPosition = {0.0f, 0.0f};
  sizeDelta = {0.0f, 0.0f};
}

void RectTransform::SetCentered(Kiln::Vector2 size) {
  anchorMin = anchorMax = pivot = {0.5f, 0.5f};
  anchoredPosition = {0.0f, 0.0f};
  sizeDelta = size;
}

UIRect RectTransform::ParentRect(Mapping& parentSpace) const {
  parentSpace = Mapping{};
  Kiln::Transform* parent = GetTransform().Parent();
  if (parent != nullptr) {
    if (auto* parentRect = parent->GetGameObject().GetComponent<RectTransform>()) {
      UIRect rect;
      parentRect->Resolve(rect, parentSpace);
      return rect;
    }
  }
  // Outside any UI parent the rectangle lays out in the screen, in units of its own canvas (or pixels).
  float scale = 1.0f;
  if (const Canvas* root = RootCanvas()) scale = root->ScaleFactor();
  return UIRect{{0.0f, 0.0f}, {Screen::Width() / scale, Screen::Height() / scale}};
}

void RectTransform::Resolve(UIRect& localRect, Mapping& ownSpace) const {
  // A root canvas fills the screen whatever its own anchors, offsets or local scale say, and this
  // ends the recursion.
  if (const Canvas* canvas = GetGameObject().GetComponent<Canvas>(); canvas != nullptr && canvas->IsRootCanvas()) {
    localRect = UIRect{{0.0f, 0.0f}, canvas->Size()};
    ownSpace = Mapping{};
    return;
  }
  Mapping parentSpace;
  const UIRect parent = ParentRect(parentSpace);
  const Kiln::Vector2 boxMin = parent.min + Mul(anchorMin, parent.size);
  const Kiln::Vector2 boxMax = parent.min + Mul(anchorMax, parent.size);
  const Kiln::Vector2 boxSize = boxMax - boxMin;
  const Kiln::Vector2 size = boxSize + sizeDelta;
  const Kiln::Vector2 pivotPoint = boxMin + Mul(boxSize, pivot) + anchoredPosition;
  localRect = UIRect{pivotPoint - Mul(size, pivot), size};
  const Kiln::Vector3 scale3 = GetTransform().LocalScale();
  const Kiln::Vector2 scale{scale3.x, scale3.y};
  // The offset keeps the pivot point fixed while everything else scales around it. Under an
  // unscaled parent, with the pivot at 100 and scale 0.5, the offset is 50: 100 maps to 50 + 50 =
  // 100, and 60 maps to 50 + 30 = 80.
  ownSpace.offset = parentSpace.offset + Mul(Mul(pivotPoint, Kiln::Vector2{1.0f - scale.x, 1.0f - scale.y}), parentSpace.scale);
  ownSpace.scale = Mul(scale, parentSpace.scale);
}

UIRect RectTransform::LocalRect() const {
  UIRect rect;
  Mapping space;
  Resolve(rect, space);
  return rect;
}

UIRect RectTransform::CanvasRect() const {
  UIRect rect;
  Mapping space;
  Resolve(rect, space);
  Kiln::Vector2 a = space.Apply(rect.min);
  Kiln::Vector2 b = space.Apply(rect.Max());
  // A negative scale mirrors the rectangle and swaps its corners, so they are sorted to keep the
  // size from going negative.
  const Kiln::Vector2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
  const Kiln::Vector2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
  return UIRect{lo, hi - lo};
}

// Climbs to the very top and keeps the last canvas found, so with nested canvases the outermost
// one wins.
Canvas* RectTransform::RootCanvas() const {
  Canvas* found = nullptr;
  for (Kiln::Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
    if (auto* canvas = t->GetGameObject().GetComponent<Canvas>()) found = canvas;
  }
  return found;
}

Kiln::RectF RectTransform::ScreenRect() const {
  const UIRect rect = CanvasRect();
  const Canvas* root = RootCanvas();
  const float scale = root != nullptr ? root->ScaleFactor() : 1.0f;
  const float screenHeight = static_cast<float>(Screen::Height());
  // Flips y: the top edge on the canvas becomes the distance from the screen's top. With height
  // 1920, scale 2, min.y 100 and size 50, y is 1920 - 150 · 2 = 1620.
  return Kiln::RectF{rect.min.x * scale, screenHeight - (rect.min.y + rect.size.y) * scale, rect.size.x * scale,
                     rect.size.y * scale};
}

}  // namespace Brindle

namespace Brindle {

Kiln::ScreenAffine RectTransform::ScreenTurn() const {
  Kiln::ScreenAffine turn;
  for (const Kiln::Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
    const auto* rect = t->GetGameObject().GetComponent<RectTransform>();
    if (rect == nullptr) break;
    const float degrees = t->LocalEulerAngles().z;
    if (degrees != 0.0f) {
      const Kiln::RectF r = rect->ScreenRect();
      // The pivot is taken on the unturned rectangle, which is right because ancestors' turns are
      // added after this one and carry it along.
      const Kiln::PointF pivotPoint{r.x + r.w * rect->pivot.x, r.y + r.h * (1.0f - rect->pivot.y)};
      // Canvas y is up and screen y down, so a counter-clockwise canvas turn is a negative screen turn.
      turn = turn.Then(Kiln::ScreenAffine::Rotation(-degrees, pivotPoint));
    }
    if (const auto* canvas = t->GetGameObject().GetComponent<Canvas>(); canvas != nullptr && canvas->IsRootCanvas()) break;
  }
  return turn;
}

bool RectTransform::ScreenContains(Kiln::Vector2 screenPoint) const {
  // Turning the point back, rather than the rectangle forward, keeps the test a plain axis-aligned
  // one. The right and bottom edges are excluded, so a point on the border of two touching
  // rectangles hits just one.
  const Kiln::PointF p = ScreenTurn().Inverse().Apply(Kiln::PointF{screenPoint.x, screenPoint.y});
  const Kiln::RectF r = ScreenRect();
  return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}

}  // namespace Brindle
