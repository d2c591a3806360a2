/*
 * Builds a hidden overlay of a dimming image and a hand, then shows each part on request. Lifting
 * an element saves its canvas sorting and raises it above the dimming; ResetLayer writes the saved
 * values back. The hand has its own path: ShowHand stores a world point and style, and LateUpdate
 * advances a clock and places the hand again. The two parts are independent, so hiding one leaves
 * the other as it was.
 */
#include "Framework/UI/TutorialOverlay.h"

#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Render/IconRegistry.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"

namespace Brindle {

namespace {

RectTransform* Stretched(Kiln::Transform& parent, const char* name) {
  Kiln::GameObject* object = Kiln::GameObject::Create(name, &parent);
  RectTransform* rect = RectTransform::Ensure(*object);
  rect->Stretch();
  return rect;
}

// Overriding the sorting makes the object a layer of its own, which UITree leaves out of its
// parent's layer.
Canvas* LayerCanvas(Kiln::GameObject& object, int sortingOrder) {
  auto* canvas = object.AddComponent<Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = sortingOrder;
  return canvas;
}

}  // namespace

void TutorialHand::Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha, float) {
  Kiln::Color tint = DrawColor(inheritedAlpha);
  Kiln::IconRegistry::Draw(icon, renderer, screenRect, tint);
}

TutorialOverlay* TutorialOverlay::Build(Kiln::Transform& uiRoot, int order, Kiln::Color dimColor, Kiln::Vector2 handSize) {
  RectTransform* root = Stretched(uiRoot, "Tutorial Overlay");
  LayerCanvas(root->GetGameObject(), order);
  auto* overlay = root->GetGameObject().AddComponent<TutorialOverlay>();
  overlay->sortingOrder = order;

  RectTransform* dim = Stretched(root->GetTransform(), "Dim");
  auto* image = dim->GetGameObject().AddComponent<Image>();
  image->SetColor(dimColor);
  image->raycastTarget = true;
  overlay->dimImage = image;

  // The hand draws above the lifted elements and never catches a tap.
  RectTransform* handLayer = Stretched(root->GetTransform(), "Hand Layer");
  // With order 100 the dimming draws at 100, lifted elements at 101 and the hand at 102.
  LayerCanvas(handLayer->GetGameObject(), order + 2);
  Kiln::GameObject* handObject = Kiln::GameObject::Create("Hand", &handLayer->GetTransform());
  RectTransform* handRect = RectTransform::Ensure(*handObject);
  // Both anchors sit on one corner, so the size delta is the hand's whole size and the anchored
  // position is an offset from that corner.
  handRect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
  handRect->SetSizeDelta(handSize);
  auto* hand = handObject->AddComponent<TutorialHand>();
  hand->raycastTarget = false;
  hand->icon = HandIcon;
  overlay->hand = hand;
  // Comes last because it hides the parts through dimImage and hand, which must be set by then.
  overlay->Init();
  return overlay;
}

void TutorialOverlay::Init() {
  ResetLayer();
  ResetHand();
}

// An element without a canvas gets one, and its record keeps the defaults (no override, order 0).
// ResetLayer restores those values but leaves the added canvas on the element.
void TutorialOverlay::LiftElement(RectTransform& element) {
  if (dimImage) dimImage->GetGameObject().SetActive(true);
  Kiln::GameObject& object = element.GetGameObject();
  Canvas* canvas = object.GetComponent<Canvas>();
  Lifted entry;
  if (canvas == nullptr) {
    canvas = object.AddComponent<Canvas>();
  } else {
    for (const Lifted& l : lifted) {
      // A second lift would save the raised sorting as if it were the original, and ResetLayer
      // would then leave the element raised.
      if (l.canvas.Get() == canvas) return;
    }
    entry.overrideSorting = canvas->overrideSorting;
    entry.sortingOrder = canvas->sortingOrder;
  }
  entry.canvas = canvas;
  canvas->overrideSorting = true;
  canvas->sortingOrder = sortingOrder + 1;
  lifted.push_back(entry);
}

void TutorialOverlay::ResetLayer() {
  for (const Lifted& entry : lifted) {
    // An element may be gone by now; its pointer then gives null and there is nothing to restore.
    if (Canvas* canvas = entry.canvas.Get()) {
      canvas->overrideSorting = entry.overrideSorting;
      canvas->sortingOrder = entry.sortingOrder;
    }
  }
  lifted.clear();
  if (dimImage) dimImage->GetGameObject().SetActive(false);
}

void TutorialOverlay::ShowHand(Kiln::Vector3 worldPosition, HandStyle style) {
  handWorld = worldPosition;
  handStyle = style;
  // Each showing starts a fresh tap, with the fingertip at its closest to the point.
  handClock = 0.0f;
  if (!hand) return;
  hand->icon = style == HandStyle::Default ? HandIcon : HandDownIcon;
  // Puts the pivot at the fingertip, top centre or bottom centre, so that the position PlaceHand
  // sets is the fingertip's and not the middle of the icon.
  hand->Rect().SetPivot(style == HandStyle::Default ? Kiln::Vector2{0.5f, 1.0f} : Kiln::Vector2{0.5f, 0.0f});
  hand->GetGameObject().SetActive(true);
  // Places the hand now, so it isn't seen at its previous target before the next LateUpdate.
  PlaceHand();
}

void TutorialOverlay::ResetHand() {
  if (hand) hand->GetGameObject().SetActive(false);
}

bool TutorialOverlay::IsLayerShown() const { return dimImage && dimImage->GetGameObject().ActiveInHierarchy(); }

bool TutorialOverlay::IsHandShown() const { return hand && hand->GetGameObject().ActiveInHierarchy(); }

Kiln::Vector2 TutorialOverlay::FingertipOnScreen() const {
  if (!hand) return {};
  const Kiln::RectF r = hand->Rect().ScreenRect();
  // Screen y grows downwards: the up-pointing hand's tip is its top edge, the down-pointing one's its bottom.
  return {r.x + r.w * 0.5f, handStyle == HandStyle::Default ? r.y : r.y + r.h};
}

void TutorialOverlay::LateUpdate() {
  if (!IsHandShown()) return;
  // Unscaled time keeps the hand tapping while the game's time scale is zero.
  handClock += Kiln::Time::UnscaledDeltaTime();
  PlaceHand();
}

// Converts the world point to screen pixels, then to canvas units, and offsets the hand from
// there. Without a current render system or a root canvas the hand stays where it is.
void TutorialOverlay::PlaceHand() {
  Kiln::RenderSystem* render = Kiln::RenderSystem::Current();
  Canvas* canvas = hand ? hand->Rect().RootCanvas() : nullptr;
  if (render == nullptr || canvas == nullptr) return;
  const Kiln::Vector2 screen = render->Camera().WorldToScreen(handWorld);
  const Kiln::Vector2 point = canvas->ScreenToCanvas(screen);
  // A tap: the hand draws back from the point and comes down on it again, once per TapSeconds.
  const float phase = std::fmod(handClock, TapSeconds) / TapSeconds;
  // A smooth swing from 0 to TapTravel and back: phase 0 gives 0, 0.25 gives 18, 0.5 gives 36, and
  // it is back at 0 as the phase wraps.
  const float back = TapTravel * 0.5f * (1.0f - std::cos(phase * 6.2831853f));
  // Canvas y grows upwards, unlike screen y. The default hand therefore stays 22 to 58 units below
  // the point, the other one as far above it.
  const float direction = handStyle == HandStyle::Default ? -1.0f : 1.0f;
  hand->Rect().SetAnchoredPosition({point.x, point.y + direction * (TipGap + back)});
}

void TutorialOverlay::OnDestroy() { lifted.clear(); }

}  // namespace Brindle
