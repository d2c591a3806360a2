#include "UI/Screens/PUUIBehavior.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/PowerUps/PUBehavior.h"
#include "Progression/PUController.h"
#include "Progression/PUSettings.h"
#include "Progression/PUTimer.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/PUUIPopups.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Brindle {

namespace {

// Parts of the button are optional, and an unset one is skipped.
void SetShown(const Kiln::ObjectPtr<Kiln::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

// The level timer's fill on the game page, which mirrors the freeze countdown.
void SetLevelTimerFill(float amount) {
  if (auto* page = UIController::GetPage<Velmora::UIGame>()) {
    if (Velmora::TimerVisualiser* display = page->GameplayTimer()) display->SetFreezeFillAmount(amount);
  }
}

Image* MakeBox(Kiln::Transform& parent, const char* name, Kiln::Vector2 size, Kiln::Vector2 position, Kiln::Color color) {
  Image* image = Velmora::UIKit::MakePanel(parent, name, "", color, true);
  image->Rect().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  image->Rect().SetSizeDelta(size);
  image->Rect().SetAnchoredPosition(position);
  // Boxes ignore touches by default, so that decorations and overlays do not take the press; Build
  // turns this on for the face alone.
  image->raycastTarget = false;
  return image;
}

Text* MakeText(Kiln::Transform& parent, const char* name, const std::string& text, float fontSize, Kiln::Color color) {
  Text* label = Velmora::UIKit::MakeLabel(parent, name, "", text, fontSize, color);
  label->Rect().Stretch();
  label->wordWrap = false;
  label->raycastTarget = false;
  return label;
}

}  // namespace

// Puts the amount in place of the first "{0}": "x{0}" with 3 gives "x3". A pattern without the
// mark is returned unchanged, and an empty one gives the bare number.
std::string FormatPowerUpAmount(const std::string& pattern, int amount) {
  if (pattern.empty()) return std::to_string(amount);
  std::string text = pattern;
  const size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(amount));
  return text;
}

// Parts are created from back to front: the outline and lip come before the face, and the overlays
// come after the normal group. Changing the order changes what covers what. Sizes follow from
// size, so a button of another size keeps its proportions, apart from the fixed outline and lip
// offsets.
PUUIBehavior* PUUIBehavior::Build(Kiln::Transform& parent, Kiln::Vector2 size) {
  Kiln::GameObject* root = Kiln::GameObject::Create("Power Up Button", &parent);
  RectTransform* rect = RectTransform::Ensure(*root);
  rect->SetSizeDelta(size);
  auto* self = root->AddComponent<PUUIBehavior>();
  Kiln::Transform& t = root->GetTransform();
  const float s = size.x;

  // The outline sits behind the face and shows round it while the power-up is armed.
  Image* outline = MakeBox(t, "Selection Outline", {s + 22.0f, size.y + 22.0f}, {0, 0}, Velmora::UILayout::Color("gold"));
  self->selectionOutline = &outline->GetGameObject();
  Image* lip = MakeBox(t, "Lip", {s, size.y}, {0, -10.0f}, {0.0f, 0.0f, 0.0f, 0.35f});
  (void)lip;
  Image* face = MakeBox(t, "Background", size, {0, 0}, {1, 1, 1, 1});
  face->raycastTarget = true;
  self->background = face;
  self->button = root->AddComponent<Button>();
  self->button->SetTargetGraphic(face);
  // The listener holds a plain pointer to this component, which sits on the same object as the
  // button.
  self->button->AddListener([self] { self->OnButtonClicked(); });

  Kiln::Transform& f = face->GetTransform();
  // The icon, count and buy marker share this group so that a lock can hide them together. The
  // busy, timer and lock overlays are its siblings and are switched separately.
  Kiln::GameObject* normal = Kiln::GameObject::Create("Normal", &f);
  RectTransform::Ensure(*normal)->Stretch();
  self->normalGroup = normal;
  Text* icon = MakeText(normal->GetTransform(), "Icon", "", s * 0.62f, {1, 1, 1, 1});
  self->icon = icon;

  // The count: a dark pill at the lower right corner.
  Image* amount = MakeBox(normal->GetTransform(), "Amount", {s * 0.42f, s * 0.32f}, {s * 0.36f, -size.y * 0.38f},
                          {0.12f, 0.16f, 0.28f, 1.0f});
  self->amountGroup = &amount->GetGameObject();
  self->amountText = MakeText(amount->GetTransform(), "Text", "0", s * 0.22f, {1, 1, 1, 1});
  // The buy marker: a green "+" where the count would be.
  Image* buy = MakeBox(normal->GetTransform(), "Buy", {s * 0.34f, s * 0.34f}, {s * 0.36f, -size.y * 0.38f},
                       Velmora::UILayout::Color("green"));
  self->buyMarker = &buy->GetGameObject();
  MakeText(buy->GetTransform(), "Plus", "+", s * 0.3f, {1, 1, 1, 1});

  Image* busy = MakeBox(f, "Busy", size, {0, 0}, {0.05f, 0.08f, 0.16f, 0.45f});
  self->busyOverlay = &busy->GetGameObject();

  // The freeze countdown: a radial fill over the face and the seconds left.
  Kiln::GameObject* timer = Kiln::GameObject::Create("Timer", &f);
  RectTransform::Ensure(*timer)->Stretch();
  self->timerGroup = timer;
  Image* radial = MakeBox(timer->GetTransform(), "Fill", {s * 0.9f, size.y * 0.9f}, {0, 0}, Velmora::UILayout::Color("freeze"));
  radial->type = Image::Type::Filled;
  radial->fillMethod = Image::FillMethod::Radial360;
  self->timerBackground = radial;
  self->timerText = MakeText(timer->GetTransform(), "Seconds", "", s * 0.34f, {1, 1, 1, 1});

  Image* lock = MakeBox(f, "Lock", size, {0, 0}, {0.22f, 0.25f, 0.32f, 0.92f});
  self->lockGroup = &lock->GetGameObject();
  self->lockText = MakeText(lock->GetTransform(), "Text", "", s * 0.17f, {1, 1, 1, 1});
  // The lock message may need more than one line, unlike the other texts, for which MakeText turns
  // wrapping off.
  self->lockText->wordWrap = true;

  root->SetActive(false);
  return self;
}

// Binds the button and leaves it hidden; Activate must follow to show it. Until this has run,
// Redraw and presses do nothing, because the behaviour and settings are unset.
void PUUIBehavior::Initialise(PUBehavior& value, PUUIController& controller) {
  behavior = &value;
  settings = &value.Settings();
  owner = &controller;
  if (icon) {
    icon->text = Velmora::UIKit::Icon(settings->Icon());
    icon->SetColor({1, 1, 1, 1});
  }
  if (background) background->SetColor(settings->BackgroundColor());
  // Hidden before Redraw, which shows the timer group again if the behaviour already has a running
  // display to start.
  SetShown(timerGroup, false);
  SetShown(lockGroup, false);
  Redraw();
  isActive = false;
  GetGameObject().SetActive(false);
}

void PUUIBehavior::Redraw() {
  PUBehavior* b = behavior.Get();
  if (b == nullptr || settings == nullptr) return;
  const int amount = settings->Amount();
  // The count and the buy marker occupy the same corner, so exactly one of the two is chosen: the
  // marker at zero or below, the count above that.
  SetShown(amountGroup, amount > 0);
  SetShown(buyMarker, amount <= 0);
  if (amount > 0 && amountText) amountText->text = std::to_string(amount);
  // Started only when no display is running; otherwise each redraw would set the fill back to
  // full.
  if (b->GetTimer() != nullptr && !isTimerActive) StartTimerDisplay();
  SetShown(busyOverlay, settings->VisualiseActiveState() && b->IsBusy());
  SetShown(selectionOutline, b->IsSelectable() && b->IsSelected());
  b->OnRedrawn();
}

void PUUIBehavior::SetBlockState(int levelNumber) {
  // The required level itself is open: with a requirement of 6, level 5 is locked and level 6 is
  // not. Without settings the button counts as unlocked.
  isLocked = settings != nullptr && levelNumber < settings->RequiredLevel();
  SetShown(lockGroup, isLocked);
  SetShown(normalGroup, !isLocked);
  if (isLocked && lockText) lockText->text = FormatPowerUpAmount(LockFormat, settings->RequiredLevel());
}

void PUUIBehavior::Activate() {
  isActive = true;
  GetGameObject().SetActive(true);
  Kiln::Transform& t = GetTransform();
  // Stopped before the scale is set to 0, so that an earlier show cannot overwrite the new start
  // value.
  showCase.Kill();
  t.SetLocalScale({0.0f, 0.0f, 1.0f});
  showCase = Tween::DoScale(t, Kiln::Vector3{1.0f, 1.0f, 1.0f}, ShowSeconds).SetEasing(Ease::Type::BackOut);
  Redraw();
}

void PUUIBehavior::Disable() {
  isActive = false;
  showCase.Kill();
  bounceCase.Kill();
  GetGameObject().SetActive(false);
}

void PUUIBehavior::OnStageStarted() {
  // This ends the display, not the behaviour's timer.
  if (isTimerActive) EndTimerDisplay();
  SetLevelTimerFill(0.0f);
  // A freeze that outlives the stage change shows its countdown again at the next redraw.
  if (PUBehavior* b = behavior.Get(); b != nullptr && b->GetTimer() != nullptr) b->SetDirty();
}

void PUUIBehavior::OnLevelFinished() {
  PUBehavior* b = behavior.Get();
  if (!isActive || b == nullptr) return;
  // The behaviour is reset before Redraw, which reads its timer, busy and selected states.
  b->ResetBehavior();
  if (isTimerActive) EndTimerDisplay();
  Redraw();
}

void PUUIBehavior::OnButtonClicked() {
  PUBehavior* b = behavior.Get();
  if (b == nullptr || settings == nullptr || isLocked) return;
  if (settings->Amount() <= 0) {
    PUController::UnselectPowerUp();
    AudioController::PlaySound(AudioController::Clips().buttonSound);
    if (owner != nullptr && owner->PowerUpPurchasePanel() != nullptr) owner->PowerUpPurchasePanel()->Show(*settings);
    return;
  }
  if (b->IsBusy()) return;
  const bool done = b->IsSelectable() ? PUController::SelectPowerUp(settings->Type()) : PUController::UsePowerUp(settings->Type());
  if (done) {
    AudioController::PlaySound(AudioController::Clips().buttonSound);
    Bounce();
  }
  // Every press that gets as far as selecting or using pulses, whether it took or not (not one that opened
  // the purchase pop-up).
  Haptic::Play(Haptic::HAPTIC_MEDIUM);
}

void PUUIBehavior::Update() {
  if (isTimerActive) StepTimerDisplay();
}

void PUUIBehavior::StartTimerDisplay() {
  PUTimer* timer = behavior ? behavior->GetTimer() : nullptr;
  if (timer == nullptr) return;
  isTimerActive = true;
  SetShown(timerGroup, true);
  if (timerBackground) timerBackground->SetFillAmount(1.0f);
  if (timerText) timerText->text = timer->Seconds();
  if (icon) icon->SetColor({1, 1, 1, TimerIconAlpha});
}

void PUUIBehavior::StepTimerDisplay() {
  PUTimer* timer = behavior ? behavior->GetTimer() : nullptr;
  // The fill is the part of the time left: a state of 0.25 gives 0.75. The lower bound keeps a
  // state beyond 1 from giving a negative fill.
  const float fill = timer != nullptr ? std::max(0.0f, 1.0f - timer->State()) : 0.0f;
  if (timer != nullptr && timer->IsActive() && fill > 0.0f) {
    if (timerBackground) timerBackground->SetFillAmount(fill);
    SetLevelTimerFill(fill);
    if (timerText) timerText->text = timer->Seconds();
    return;
  }
  // Reached when the timer is gone, inactive or used up, so the display also ends if the behaviour
  // drops its timer early.
  EndTimerDisplay();
}

void PUUIBehavior::EndTimerDisplay() {
  isTimerActive = false;
  // The game page's fill is cleared too, since StepTimerDisplay had been driving it.
  SetLevelTimerFill(0.0f);
  SetShown(timerGroup, false);
  if (icon) icon->SetColor({1, 1, 1, 1});
}

void PUUIBehavior::Bounce() {
  Kiln::Transform& t = GetTransform();
  // Both tweens write the same scale, and a show stopped midway leaves the button small, so the
  // scale is set to 1 before the bounce begins.
  bounceCase.Kill();
  showCase.Kill();
  t.SetLocalScale({1.0f, 1.0f, 1.0f});
  // The callback tests this pointer before it uses the button again.
  Kiln::ObjectPtr<PUUIBehavior> self(this);
  bounceCase = Tween::DoScale(t, Kiln::Vector3{BounceScale, BounceScale, 1.0f}, BounceSeconds)
                   .SetEasing(Ease::Type::SineOut)
                   .OnComplete([self] {
                     if (PUUIBehavior* button = self.Get()) {
                       // The way back is stored in the same handle, so Disable or another press
                       // can stop either half. The full bounce lasts twice BounceSeconds.
                       button->bounceCase = Tween::DoScale(button->GetTransform(), Kiln::Vector3{1.0f, 1.0f, 1.0f}, BounceSeconds)
                                                .SetEasing(Ease::Type::SineIn);
                     }
                   });
}

}  // namespace Brindle
