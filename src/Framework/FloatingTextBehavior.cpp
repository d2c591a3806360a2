/*
 * Animates one text from a fixed start point. Activate copies the style, resets the clock and
 * draws the first frame; Update then adds game time and calls Apply, which works out position,
 * scale and alpha from the elapsed fraction alone. When the time is up, the callback runs and the
 * object is switched off.
 */
#include "Framework/FloatingTextBehavior.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Render/TextRenderer.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Framework/Ease.h"

namespace Brindle {

void FloatingTextBehavior::Awake() {
  label = GetComponent<Kiln::TextRenderer>();
  if (label == nullptr) label = GetGameObject().AddComponent<Kiln::TextRenderer>();
}

void FloatingTextBehavior::Activate(const std::string& text, Kiln::Vector3 position, const FloatingTextStyle& value) {
  // Activate may come before the engine has called Awake, so the label is fetched here if needed.
  if (label == nullptr) Awake();
  style = value;
  // The floor keeps Apply from dividing by zero.
  style.durationSeconds = std::max(style.durationSeconds, 0.01f);
  start = position;
  elapsedSeconds = 0.0f;
  playing = true;
  label->SetText(text);
  label->SetFontSize(style.fontSize);
  label->SetBoxSize({std::max(4.0f, style.fontSize * static_cast<float>(text.size())), style.fontSize * 1.6f});
  label->SetSortingOrder(style.sortingOrder);
  Apply();
}

void FloatingTextBehavior::Update() {
  if (!playing) return;
  elapsedSeconds += Kiln::Time::DeltaTime();
  if (elapsedSeconds >= style.durationSeconds) {
    playing = false;
    if (onFinished) onFinished();
    // onFinished may call Activate again, which sets playing back to true; the object then stays
    // active.
    if (!playing && GetGameObject().ActiveSelf()) GetGameObject().SetActive(false);
    return;
  }
  Apply();
}

void FloatingTextBehavior::Apply() {
  float t = std::clamp(elapsedSeconds / style.durationSeconds, 0.0f, 1.0f);
  float rise = Ease::Interpolate(t, Ease::Type::CubicOut) * style.riseDistance;
  GetTransform().SetPosition({start.x, start.y + rise, start.z});
  // With popScale 1.25, scale climbs from 1 to 1.25 at t = 0.15, is 1.125 at t = 0.225 and rests
  // at 1 from t = 0.3.
  float scale = t < 0.15f ? 1.0f + (style.popScale - 1.0f) * Ease::Interpolate(t / 0.15f, Ease::Type::SineOut)
                          : style.popScale - (style.popScale - 1.0f) * std::min(1.0f, (t - 0.15f) / 0.15f);
  GetTransform().SetLocalScale({scale, scale, 1.0f});
  float alpha = t < 0.5f ? 1.0f : 1.0f - Ease::Interpolate((t - 0.5f) / 0.5f, Ease::Type::QuadIn);
  label->SetColor(style.color.WithAlpha(style.color.a * alpha));
}

void FloatingTextBehavior::OnDisable() { playing = false; }

}  // namespace Brindle
