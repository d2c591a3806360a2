/*
 * Paints a coin as two concentric discs, the face over the rim, sized by the shorter side of its
 * rectangle.
 */
#include "Framework/CurrencyCloudCoin.h"

#include <algorithm>

#include "Engine/Render/Renderer.h"

namespace Brindle {

void CurrencyCloudCoin::Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha, float) {
  float radius = std::min(screenRect.w, screenRect.h) * 0.5f;
  if (radius <= 0.5f) return;
  Kiln::PointF centre{screenRect.x + screenRect.w * 0.5f, screenRect.y + screenRect.h * 0.5f};
  Kiln::Color rim = rimColor.WithAlpha(rimColor.a * inheritedAlpha);
  renderer.FillCircle(centre, radius, rim);
  // At radius 36 the face reaches 28.08, leaving 7.92 of rim.
  renderer.FillCircle(centre, radius * 0.78f, DrawColor(inheritedAlpha));
}

}  // namespace Brindle
