#pragma once
// The picture of one flying coin: a filled disc with a darker rim. Drawn by the UI like any graphic, and
// never hit by taps (the cloud flies over buttons without blocking them).

#include "Framework/UI/Graphic.h"

namespace Brindle {

class CurrencyCloudCoin final : public Graphic {
 public:
  CurrencyCloudCoin() { raycastTarget = false; }
  // Colour of the rim.
  Kiln::Color rimColor = Kiln::Color::FromBytes(214, 138, 20);

  void Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
            float scaleFactor) override;
};

}  // namespace Brindle
