/*
 * Draws a level node as stacked circles with its number on top, with sizes taken from the smaller
 * side of the screen rectangle.
 */
#include "Framework/LevelMapNode.h"

#include <algorithm>
#include <string>

#include "Engine/Render/Renderer.h"

namespace Brindle {

Kiln::Color LevelMapNode::ColorOf(State state) {
  switch (state) {
    case State::Completed: return Kiln::Color::FromBytes(88, 196, 120);
    case State::Current: return Kiln::Color::FromBytes(255, 196, 40);
    case State::Locked: break;
  }
  // Locked breaks out of the switch to share this grey with any value outside the enum.
  return Kiln::Color::FromBytes(120, 128, 148);
}

void LevelMapNode::Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha, float) {
  float radius = std::min(screenRect.w, screenRect.h) * 0.5f;
  Kiln::PointF centre{screenRect.x + screenRect.w * 0.5f, screenRect.y + screenRect.h * 0.5f};
  float alpha = GetColor().a * inheritedAlpha;
  // Painted back to front, so the order matters. In a 150 by 150 rectangle the radius is 75: the
  // halo reaches 88.5, beyond the rectangle, the dark disc 75 and the state colour 64.5, leaving a
  // rim of 10.5.
  if (state == State::Current) renderer.FillCircle(centre, radius * 1.18f, Kiln::Color{1, 1, 1, 0.85f * alpha});
  renderer.FillCircle(centre, radius, Kiln::Color::FromBytes(30, 34, 52).WithAlpha(alpha));
  renderer.FillCircle(centre, radius * 0.86f, ColorOf(state).WithAlpha(alpha));
  Kiln::TextStyle style;
  style.fontSize = std::max(8.0f, radius * 0.8f);
  style.horizontalAlign = Kiln::HorizontalAlign::Center;
  style.verticalAlign = Kiln::VerticalAlign::Middle;
  style.wrap = false;
  style.color = Kiln::Color{1, 1, 1, alpha};
  renderer.DrawText(std::to_string(levelIndex + 1), screenRect, style);
}

}  // namespace Brindle
