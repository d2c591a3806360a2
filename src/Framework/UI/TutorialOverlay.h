#pragma once
// The tutorial overlay: a dimming layer over the whole screen that catches every tap except on the elements
// lifted above it, and a pointing hand that taps at a point of the board. Lifting gives an element its own
// sorting above the dimming layer for as long as the layer is up; resetting the layer puts every lifted
// element back as it was. The hand follows its world point through the world camera every frame, so it stays
// on its target across a resize. Its look comes from two named icons the game registers (see IconRegistry):
// HandIcon points up (its fingertip at the top centre of its box), HandDownIcon points down (fingertip at the
// bottom centre). Main thread only.

#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Framework/UI/Graphic.h"

namespace Kiln {
class Transform;
}

namespace Brindle {

class Canvas;
class Image;
class RectTransform;

// The pointing hand: draws one named icon into its rectangle.
class TutorialHand final : public Graphic {
 public:
  std::string icon;
  void Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
            float scaleFactor) override;
};

class TutorialOverlay final : public Kiln::Component {
 public:
  static constexpr const char* HandIcon = "tutorialHand";
  static constexpr const char* HandDownIcon = "tutorialHandDown";
  // How the hand points: from below the point upwards (default), or from above it downwards at a button.
  enum class HandStyle { Default, PowerUp };
  // Seconds of one tapping motion of the hand, and how far it travels, canvas units.
  static constexpr float TapSeconds = 0.9f;
  static constexpr float TapTravel = 36.0f;
  // The fingertip stops this short of the point (canvas units), so what it points at stays in sight.
  static constexpr float TipGap = 22.0f;

  Kiln::ObjectPtr<Image> dimImage;
  Kiln::ObjectPtr<TutorialHand> hand;
  // Sorting order of the dimming layer; lifted elements draw one above it, the hand two above.
  int sortingOrder = 0;

  // Builds the overlay under the UI root (a root canvas) at the given sorting order, hidden.
  static TutorialOverlay* Build(Kiln::Transform& uiRoot, int sortingOrder, Kiln::Color dimColor, Kiln::Vector2 handSize);

  // Hides the layer and the hand.
  void Init();
  // Raises the dimming layer and draws element above it until ResetLayer.
  void LiftElement(RectTransform& element);
  // Lowers the dimming layer; every lifted element is drawn where it was again.
  void ResetLayer();
  // Shows the hand pointing at a world position.
  void ShowHand(Kiln::Vector3 worldPosition, HandStyle style);
  // Hides the hand.
  void ResetHand();

  bool IsLayerShown() const;
  bool IsHandShown() const;
  HandStyle CurrentHandStyle() const { return handStyle; }
  Kiln::Vector3 HandWorldPosition() const { return handWorld; }
  // Where the fingertip is drawn now, screen pixels (origin top-left).
  Kiln::Vector2 FingertipOnScreen() const;
  // The elements lifted above the layer now.
  size_t LiftedCount() const { return lifted.size(); }

  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct Lifted {
    Kiln::ObjectPtr<Canvas> canvas;
    bool overrideSorting = false;
    int sortingOrder = 0;
  };
  void PlaceHand();
  std::vector<Lifted> lifted;
  Kiln::Vector3 handWorld;
  HandStyle handStyle = HandStyle::Default;
  float handClock = 0.0f;
};

}  // namespace Brindle
