/*
 * Covers and uncovers the screen by sliding one gradient strip down through it. Init has to run
 * first: it works out the strip's size and covering position and paints the gradient into a
 * texture one pixel wide, and Show and Hide read those stored values. Both slide through Move,
 * which keeps a single tween, so a new slide replaces the one in progress.
 */
#include "UI/Services/Overlay/SwapOverlayPanel.h"

#include <algorithm>
#include <vector>

#include "Engine/GameObject.h"
#include "Framework/Tween.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/RawImage.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/UIController.h"

namespace Velmora {

void SwapOverlayPanel::Init() {
  canvas = GetComponent<Brindle::Canvas>();
  scaler = Brindle::UIController::MainScaler();
  const Kiln::Vector2 reference = scaler ? scaler->referenceResolution : Kiln::Vector2{1080.0f, 1920.0f};
  const float pixelWidth = static_cast<float>(Brindle::Screen::Width());
  const float pixelHeight = static_cast<float>(Brindle::Screen::Height());
  // Phones keep the reference width and take the height from the screen's aspect: 1080 units wide
  // on 1440 × 3200 pixels gives 2400 high. Tablets keep the reference height instead: 1920 high on
  // 1536 × 2048 gives 1440 wide.
  float width = reference.x;
  float height = width * pixelHeight / pixelWidth;
  if (Brindle::UIController::IsTablet()) {
    height = reference.y;
    width = height * pixelWidth / pixelHeight;
  }

  float a = 0.0f;
  float b = 1.0f;
  bool found = false;
  for (const auto& key : gradient.alphaKeys) {
    if (key.alpha != 1.0f) continue;
    if (!found) a = key.time;
    b = key.time;
    found = true;
  }
  // An opaque band of no width would make the strip infinitely tall; use the whole strip instead.
  if (b <= a) {
    a = 0.0f;
    b = 1.0f;
  }
  // Stretches the strip until its opaque band alone is as high as the screen: height 1920 with a
  // band from 0.3 to 0.7 gives 1920 / 0.4 = 4800.
  size = {width + 10.0f, height / (b - a)};
  center = {0.0f, ((a + b) / 2.0f - 0.5f) * size.y};

  Brindle::RawImage* strip = image.Get();
  if (strip == nullptr) return;
  // Texture rows run top first; gradient time 0 is the bottom of the strip.
  std::vector<uint8_t> rgba(static_cast<size_t>(TextureHeight) * 4);
  for (int j = 0; j < TextureHeight; ++j) {
    // Dividing by TextureHeight - 1 puts the first and last samples exactly on times 0 and 1.
    const Kiln::Color c = gradient.Evaluate(static_cast<float>(j) / (TextureHeight - 1));
    uint8_t* pixel = &rgba[static_cast<size_t>(TextureHeight - 1 - j) * 4];
    pixel[0] = c.R8();
    pixel[1] = c.G8();
    pixel[2] = c.B8();
    pixel[3] = c.A8();
  }
  strip->SetPixels(1, TextureHeight, std::move(rgba));
  Brindle::RectTransform& rect = strip->Rect();
  rect.SetCentered(size);
  rect.SetAnchoredPosition({0.0f, size.y});
}

void SwapOverlayPanel::Clear() { motion.Kill(); }

void SwapOverlayPanel::Move(Kiln::Vector2 from, Kiln::Vector2 to, float durationSeconds,
                            std::function<void()> onCompleted) {
  // The old slide must stop first, or two tweens would move the same strip.
  motion.Kill();
  Brindle::RawImage* strip = image.Get();
  if (strip == nullptr) {
    // With no strip to move, the callback still runs, at once, so a caller waiting for the cover
    // is not left hanging.
    if (onCompleted) onCompleted();
    return;
  }
  strip->Rect().SetAnchoredPosition(from);
  motion = Brindle::Tween::DoAnchoredPosition(strip->Rect(), to, durationSeconds)
               .SetUnscaledMode(true)
               .OnComplete(std::move(onCompleted));
}

void SwapOverlayPanel::Show(float durationSeconds, std::function<void()> onCompleted) {
  Move({0.0f, size.y}, center, durationSeconds, std::move(onCompleted));
}

void SwapOverlayPanel::Hide(float durationSeconds, std::function<void()> onCompleted) {
  Move(center, {0.0f, -size.y}, durationSeconds, std::move(onCompleted));
}

void SwapOverlayPanel::SetState(bool enabled) {
  if (Brindle::Canvas* c = canvas.Get()) c->SetEnabled(enabled);
}

void SwapOverlayPanel::SetLoadingState(bool loading) {
  if (Kiln::GameObject* object = loadingObject.Get()) object->SetActive(loading);
}

}  // namespace Velmora
