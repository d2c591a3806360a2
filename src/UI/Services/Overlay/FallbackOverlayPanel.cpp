/*
 * Fades one black image by its alpha, with Show and Hide sharing FadeTo and a single tween handle
 * so that two fades never compete. Init has to build the image first; without it a fade completes
 * at once.
 */
#include "UI/Services/Overlay/FallbackOverlayPanel.h"

#include "Engine/GameObject.h"
#include "Framework/Tween.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "UI/Services/Overlay/Overlay.h"

namespace Velmora {

void FallbackOverlayPanel::Init() {
  // A repeated Init keeps the existing image instead of stacking a second one.
  if (image) return;
  Kiln::GameObject* object = Kiln::GameObject::Create(Overlay::FallbackImageName, &GetTransform());
  Brindle::RectTransform::Ensure(*object)->Stretch();
  auto* overlayImage = object->AddComponent<Brindle::Image>();
  overlayImage->SetColor(Kiln::Color{0.0f, 0.0f, 0.0f, 0.0f});
  overlayImage->raycastTarget = true;
  image = overlayImage;
}

void FallbackOverlayPanel::Clear() {
  // The fade is stopped first because its target is destroyed with the object.
  fade.Kill();
  Kiln::Destroy(&GetGameObject());
}

void FallbackOverlayPanel::FadeTo(float alpha, float durationSeconds, std::function<void()> onCompleted) {
  fade.Kill();
  Brindle::Image* target = image.Get();
  if (target == nullptr) {
    // The callback still runs, so a transition waiting for it is not stuck.
    if (onCompleted) onCompleted();
    return;
  }
  // Nothing resets the alpha beforehand, so a fade that interrupts another goes on from the alpha
  // reached so far, over the full duration.
  fade = Brindle::Tween::DoAlpha(*target, alpha, durationSeconds).SetUnscaledMode(true).OnComplete(std::move(onCompleted));
}

void FallbackOverlayPanel::Show(float durationSeconds, std::function<void()> onCompleted) {
  FadeTo(1.0f, durationSeconds, std::move(onCompleted));
}

void FallbackOverlayPanel::Hide(float durationSeconds, std::function<void()> onCompleted) {
  FadeTo(0.0f, durationSeconds, std::move(onCompleted));
}

void FallbackOverlayPanel::SetState(bool enabled) {
  if (auto* canvas = GetComponent<Brindle::Canvas>()) canvas->SetEnabled(enabled);
}

}  // namespace Velmora
