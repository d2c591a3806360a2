/*
 * Turns a label's canvas-unit settings into an engine text style that both measuring and drawing
 * build on. Measuring multiplies by the canvas's scale factor, asks the text engine in pixels and
 * divides the answer back into canvas units. Drawing gets its scale factor from the caller and
 * also folds in the local scale of the label and its UI ancestors, which measuring leaves out.
 */
#include "Framework/UI/Text.h"

#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"

namespace Brindle {

Text::Text() { raycastTarget = false; }

Kiln::TextStyle Text::StyleAt(float scaleFactor) const {
  Kiln::TextStyle style;
  // Never below one pixel: size 36 at scale 0.5 gives 18, but at 0.01 it gives 1, not 0.36.
  style.fontSize = std::max(1.0f, fontSize * scaleFactor);
  style.color = GetColor();
  style.horizontalAlign = horizontalAlign;
  style.verticalAlign = verticalAlign;
  style.wrap = wordWrap;
  style.richText = richText;
  style.lineSpacing = lineSpacing;
  style.maxLines = maxLines;
  return style;
}

float Text::ScaleFactor() const {
  if (const auto* rect = GetGameObject().GetComponent<RectTransform>()) {
    if (const Canvas* root = rect->RootCanvas()) return root->ScaleFactor();
  }
  return 1.0f;
}

Kiln::Vector2 Text::PreferredSize() const {
  const float scale = ScaleFactor();
  const Kiln::PointF size = Kiln::TextEngine::PreferredSize(text, StyleAt(scale));
  return {size.x / scale, size.y / scale};
}

float Text::PreferredHeight(float width) const {
  const float scale = ScaleFactor();
  return Kiln::TextEngine::WrappedHeight(text, StyleAt(scale), width * scale) / scale;
}

void Text::Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha, float scaleFactor) {
  if (text.empty()) return;
  // A label scales with its UI ancestors (a button popping in, a pulsing marker), as its rectangle does.
  float ownScale = 1.0f;
  // Stops at the first object without a RectTransform, so scale above the UI tree doesn't count.
  // Only the size of y matters; a mirrored parent can't make the font size negative.
  for (const Kiln::Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
    if (t->GetGameObject().GetComponent<RectTransform>() == nullptr) break;
    ownScale *= std::fabs(t->LocalScale().y);
  }
  // Without this the one-pixel minimum in StyleAt would still draw a label that has shrunk to
  // nothing.
  if (ownScale < 0.01f) return;
  scaleFactor *= ownScale;
  Kiln::TextStyle style = StyleAt(scaleFactor);
  style.color = DrawColor(inheritedAlpha);
  if (style.color.IsInvisible()) return;
  Kiln::RectF box = screenRect;
  box.x += marginLeft * scaleFactor;
  box.y += marginTop * scaleFactor;
  box.w = std::max(0.0f, box.w - (marginLeft + marginRight) * scaleFactor);
  box.h = std::max(0.0f, box.h - (marginTop + marginBottom) * scaleFactor);
  renderer.DrawText(text, box, style);
}

}  // namespace Brindle
