#pragma once
// Fits the world camera to the board at every screen size: the whole board (with a margin) fits inside the
// safe area, between the screen's top and bottom UI bands and inside its width, centred in the space the
// bands leave — from 4:3 tablets to 20:9 phones, and again at once whenever the output changes size (the
// camera refits itself on every viewport change, so a tap in the frame of a resize already maps through
// the new view). The catch zone follows the visible bottom so that a falling plank always leaves the screen
// before it is caught. The game scene and the single-stage runner both use it. Main thread only.

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"

namespace Kiln {
class GameObject;
class OrthoCamera;
}  // namespace Kiln

namespace Velmora {

struct BoardFit {
  // World size of the board to show (the skin's board), where its centre lies, and the margin around it.
  Kiln::Vector2 boardSize{6.2f, 8.6f};
  Kiln::Vector2 boardCentre{0.0f, 0.0f};
  float margin = 0.3f;
  // UI bands in reference units of a 1080 x 1920 screen, scaled like the game's canvas (which keeps the
  // whole reference on screen: the smaller of the two ratios).
  float topBand = 0.0f;
  float bottomBand = 0.0f;

  // The pixels the board may use on a width x height screen whose safe area is safeArea (pixels, origin
  // top-left): the safe area less the bands. The bands never squeeze the board below a third of the height.
  Kiln::RectF ScreenArea(int width, int height, const Kiln::RectF& safeArea) const;
  // The world rectangle kept in view: the board and its margin (x, y its lower-left corner).
  Kiln::RectF WorldArea() const;
  // The camera's half-height and centre for a screen of width x height pixels with the given safe area.
  void Compute(int width, int height, const Kiln::RectF& safeArea, float& halfHeight, Kiln::Vector2& centre) const;
  // The same with the whole screen safe.
  void Compute(int width, int height, float& halfHeight, Kiln::Vector2& centre) const;
};

class BoardCamera final : public Kiln::Component {
 public:
  BoardFit fit;
  // The catch zone, kept this far below the visible bottom.
  Kiln::ObjectPtr<Kiln::GameObject> catcher;
  float catcherBelowScreen = 2.0f;

  // Hands the fit to the current render system's camera (call again after changing fit) and places the
  // catch zone.
  void Apply();
  void Start() override { Apply(); }
  // Keeps the catch zone under the visible bottom as the view follows the screen.
  void LateUpdate() override;
  void OnDestroy() override;
};

}  // namespace Velmora
