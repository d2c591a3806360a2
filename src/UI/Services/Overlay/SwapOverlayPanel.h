#pragma once
// The overlay panel placed in the UI: a tall gradient strip that slides down over the screen to cover it
// and on down past the bottom to uncover it. The strip's opaque band (the gradient's alpha-1 keys) is
// stretched to exactly the screen height, so at the centre position the screen is fully covered.

#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"
#include "UI/Services/Overlay/OverlayGradient.h"
#include "UI/Services/Overlay/OverlayPanel.h"

namespace Kiln {
class GameObject;
}

namespace Brindle {
class Canvas;
class CanvasScaler;
class RawImage;
}

namespace Velmora {

class SwapOverlayPanel final : public OverlayPanel {
 public:
  // Height of the strip's texture in pixels.
  static constexpr int TextureHeight = 100;

  // The strip (not owned).
  Kiln::ObjectPtr<Brindle::RawImage> image;
  // Its colours from bottom (0) to top (1).
  OverlayGradient gradient;
  // Shown while loading (optional, not owned).
  Kiln::ObjectPtr<Kiln::GameObject> loadingObject;

  // Measures the screen in canvas units, sizes and paints the strip and parks it above the screen.
  void Init() override;
  void Clear() override;
  // Slides the strip from above the screen to the covering position, then runs onCompleted.
  void Show(float durationSeconds, std::function<void()> onCompleted) override;
  // Slides it from the covering position to below the screen, then runs onCompleted.
  void Hide(float durationSeconds, std::function<void()> onCompleted) override;
  void SetState(bool enabled) override;
  void SetLoadingState(bool loading) override;

  // The strip's size and covering position (canvas units), valid after Init.
  Kiln::Vector2 Size() const { return size; }
  Kiln::Vector2 Center() const { return center; }

 private:
  void Move(Kiln::Vector2 from, Kiln::Vector2 to, float durationSeconds, std::function<void()> onCompleted);

  Kiln::Vector2 size;
  Kiln::Vector2 center;
  Kiln::ObjectPtr<Brindle::Canvas> canvas;
  Kiln::ObjectPtr<Brindle::CanvasScaler> scaler;
  Brindle::TweenCase motion;
};

}  // namespace Velmora
