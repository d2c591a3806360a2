/*
 * Builds one toast as a background object with a stretched text child, then turns each later call
 * into writes on their components. The constructor creates everything once and stores handles;
 * each setter checks its handle first, so a call after the scene objects are destroyed does
 * nothing. When to show, fade or place the toast is left to the caller.
 */
#include "UI/Services/Toast/ToastView.h"

#include "Engine/GameObject.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"

namespace Brindle {

ToastView::ToastView(Kiln::Transform& root) {
  Kiln::GameObject* toast = Kiln::GameObject::Create("Toast", &root);
  // Switched off before any component is added, so a half-built toast is not shown; it stays
  // hidden until SetActive(true).
  toast->SetActive(false);
  auto* toastRect = RectTransform::Ensure(*toast);
  // Anchored at the root's lower-left corner, so the anchored position is the centre in root coordinates.
  toastRect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
  // With the pivot in the middle, a resize grows the toast evenly about its centre: size 200 × 80
  // at centre (300, 100) covers x 200 to 400 and y 60 to 140.
  toastRect->SetPivot({0.5f, 0.5f});
  auto* image = toast->AddComponent<Image>();
  image->raycastTarget = false;
  auto* canvasGroup = toast->AddComponent<CanvasGroup>();
  canvasGroup->blocksRaycasts = false;
  canvasGroup->interactable = false;

  Kiln::GameObject* textObject = Kiln::GameObject::Create("Text", &toast->GetTransform());
  RectTransform::Ensure(*textObject)->Stretch();
  auto* text = textObject->AddComponent<Text>();
  text->raycastTarget = false;
  text->richText = false;
  text->wordWrap = true;
  text->horizontalAlign = Kiln::HorizontalAlign::Center;
  text->verticalAlign = Kiln::VerticalAlign::Top;

  object = toast;
  rect = toastRect;
  background = image;
  group = canvasGroup;
  label = text;
}

void ToastView::SetActive(bool active) {
  if (Kiln::GameObject* o = object.Get()) o->SetActive(active);
}

void ToastView::MoveToFront() {
  // Siblings later in the order draw over earlier ones, so the last place puts this toast on top
  // of the others.
  if (Kiln::GameObject* o = object.Get()) o->GetTransform().SetAsLastSibling();
}

void ToastView::SetAlpha(float alpha) {
  if (CanvasGroup* g = group.Get()) g->SetAlpha(alpha);
}

void ToastView::SetStyle(const Kiln::Color& backgroundColor, const Kiln::Color& textColor, float lineSpacing) {
  if (Image* image = background.Get()) image->SetColor(backgroundColor);
  if (Text* text = label.Get()) {
    text->SetColor(textColor);
    text->lineSpacing = lineSpacing;
  }
}

void ToastView::SetText(const std::string& value) {
  if (Text* text = label.Get()) text->text = value;
}

void ToastView::ApplyLayout(const ToastViewLayout& layout) {
  // Both anchors are the same point, so the size delta is the toast's full size.
  if (RectTransform* r = rect.Get()) r->SetSizeDelta(layout.size);
  if (Image* image = background.Get()) {
    image->sprite = layout.rounded ? Image::SpriteKind::Rounded : Image::SpriteKind::None;
    // A plain background goes back to 1, so a reused view does not keep the scale of an earlier
    // rounded toast.
    image->pixelsPerUnitMultiplier = layout.rounded ? layout.pixelsPerUnitMultiplier : 1.0f;
  }
  if (Text* text = label.Get()) {
    text->fontSize = layout.fontSize;
    text->maxLines = layout.maxLines;
    // The padding applies on each side of the stretched label: a toast 300 wide with padding.x 20
    // leaves 260 for the text.
    text->marginLeft = text->marginRight = layout.padding.x;
    text->marginTop = text->marginBottom = layout.padding.y;
  }
}

void ToastView::SetCenter(Kiln::Vector2 center) {
  if (RectTransform* r = rect.Get()) r->SetAnchoredPosition(center);
}

}  // namespace Brindle
