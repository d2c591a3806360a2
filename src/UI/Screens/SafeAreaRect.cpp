/*
 * Anchors the rectangle to its whole parent, then insets the four sides by the screen's unsafe
 * margins, divided by the root canvas scale.
 */
#include "UI/Screens/SafeAreaRect.h"

#include "Engine/GameObject.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"

namespace Velmora {

void SafeAreaRect::Apply() {
  Brindle::RectTransform* rect = Brindle::RectTransform::Ensure(GetGameObject());
  Brindle::Canvas* canvas = rect->RootCanvas();
  const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
  if (scale <= 0.0f) return;
  const Kiln::RectF safe = Brindle::Screen::SafeArea();
  const float width = static_cast<float>(Brindle::Screen::Width());
  const float height = static_cast<float>(Brindle::Screen::Height());
  rect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  // safe.y counts from the top: height 2000, y 100, h 1850 and scale 2 give insets of 25 below and
  // 50 above.
  rect->SetOffsetMin({safe.x / scale, (height - safe.y - safe.h) / scale});
  rect->SetOffsetMax({-(width - safe.x - safe.w) / scale, -safe.y / scale});
}

}  // namespace Velmora
