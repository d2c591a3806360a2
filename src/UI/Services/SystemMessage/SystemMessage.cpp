/*
 * Drives a message banner and a loading panel through static calls that act on one registered
 * instance. A message appears at full opacity, waits on a delayed call and then fades out; a tap
 * cuts the wait short. Wait and fade share the one animation handle, so stopping it ends whichever
 * is running. Loading takes precedence: it removes the current message and blocks new ones until
 * the loading panel is hidden.
 */
#include "UI/Services/SystemMessage/SystemMessage.h"

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Time.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/Text.h"

namespace Velmora {

namespace {

// Set by Start and cleared by OnDestroy; the static methods check it for null before they use it.
Kiln::ObjectPtr<SystemMessage> instance;

}  // namespace

SystemMessage* SystemMessage::Instance() { return instance.Get(); }

void SystemMessage::Start() {
  // A later instance still sets up its own parts below, but the static calls keep going to the
  // first.
  if (!instance) instance = this;
  // Match the banner's canvas to the screen's aspect.
  if (auto* scaler = GetComponent<Brindle::CanvasScaler>()) {
    scaler->uiScaleMode = Brindle::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->matchWidthOrHeight = 0.5f;
  }
  if (Kiln::GameObject* panel = messagePanel.Get()) {
    Brindle::CanvasGroup* existing = panel->GetComponent<Brindle::CanvasGroup>();
    // Fading needs a canvas group, so one is added where the panel has none. Without a panel,
    // group stays empty and FadeOut has nothing to animate.
    group = existing != nullptr ? existing : panel->AddComponent<Brindle::CanvasGroup>();
  }
  if (Brindle::Text* text = messageText.Get()) {
    text->raycastTarget = true;
    auto* button = text->GetGameObject().GetComponent<Brindle::Button>();
    if (button == nullptr) button = text->GetGameObject().AddComponent<Brindle::Button>();
    // The listener holds a checked pointer instead of this, so a tap after the component is gone
    // does nothing.
    Kiln::ObjectPtr<SystemMessage> self(this);
    button->AddListener([self] {
      if (SystemMessage* message = self.Get()) {
        message->StopAnimation();
        message->FadeOut(TapFadeOutSeconds);
      }
    });
  }
  if (Kiln::GameObject* panel = loadingPanel.Get()) panel->SetActive(false);
  if (Kiln::GameObject* panel = messagePanel.Get()) panel->SetActive(false);
}

void SystemMessage::Update() {
  if (!isLoading) return;
  if (Kiln::GameObject* icon = loadingIcon.Get()) {
    Kiln::Vector3 angles = icon->GetTransform().LocalEulerAngles();
    // Unscaled time keeps the icon turning while game time is stopped; a frame of 0.02 s turns it
    // by -1 degree.
    angles.z += LoadingIconDegreesPerSecond * Kiln::Time::UnscaledDeltaTime();
    icon->GetTransform().SetLocalEulerAngles(angles);
  }
}

void SystemMessage::OnDestroy() {
  animation.Kill();
  // Only the registered instance clears the pointer, so destroying a duplicate leaves the service
  // in place.
  if (instance.Get() == this) instance = nullptr;
}

void SystemMessage::StopAnimation() { animation.Kill(); }

// Callers have to end the running animation first, as the handle is overwritten here. The
// completion callback captures only the panel, and the panel is switched off once the fade is
// done.
void SystemMessage::FadeOut(float durationSeconds) {
  Brindle::CanvasGroup* canvasGroup = group.Get();
  Kiln::ObjectPtr<Kiln::GameObject> panel = messagePanel;
  if (canvasGroup == nullptr) {
    if (panel) panel->SetActive(false);
    return;
  }
  animation = Brindle::Tween::DoAlpha(*canvasGroup, 0.0f, durationSeconds)
                  .SetEasing(Brindle::Ease::Type::CircOut)
                  .SetUnscaledMode(true)
                  .OnComplete([panel] {
                    if (panel) panel->SetActive(false);
                  });
}

void SystemMessage::ShowMessage(const std::string& message, float durationSeconds) {
  SystemMessage* self = instance.Get();
  if (self == nullptr) {
    Kiln::Log::Info("[System Message]: " + message);
    Kiln::Log::Error("[System Message]: ShowMessage() method has called, but module isn't initialized!");
    return;
  }
  // A message that arrives during loading is dropped, not kept for later.
  if (self->isLoading) return;
  // Ends the previous message's wait or fade, which would otherwise hide the new message too
  // early.
  self->StopAnimation();
  if (Brindle::Text* text = self->messageText.Get()) text->text = message;
  if (Kiln::GameObject* panel = self->messagePanel.Get()) panel->SetActive(true);
  // An earlier fade leaves the group at or near zero alpha, so without this reset the next message
  // would be invisible.
  if (Brindle::CanvasGroup* canvasGroup = self->group.Get()) canvasGroup->SetAlpha(1.0f);
  Kiln::ObjectPtr<SystemMessage> keep(self);
  self->animation = Brindle::Tween::DelayedCall(
      durationSeconds,
      [keep] {
        if (SystemMessage* m = keep.Get()) m->FadeOut(FadeOutSeconds);
      },
      true);
}

void SystemMessage::ShowLoadingPanel() {
  SystemMessage* self = instance.Get();
  if (self == nullptr || self->isLoading) return;
  // Stopping the wait keeps a pending fade from running behind the loading panel. The message
  // removed here does not come back when loading ends.
  self->StopAnimation();
  if (Kiln::GameObject* panel = self->messagePanel.Get()) panel->SetActive(false);
  self->isLoading = true;
  if (Kiln::GameObject* panel = self->loadingPanel.Get()) panel->SetActive(true);
}

void SystemMessage::ChangeLoadingMessage(const std::string& text) {
  if (SystemMessage* self = instance.Get()) {
    if (Brindle::Text* label = self->loadingStatusText.Get()) label->text = text;
  }
}

void SystemMessage::HideLoadingPanel() {
  SystemMessage* self = instance.Get();
  if (self == nullptr) return;
  self->isLoading = false;
  if (Kiln::GameObject* panel = self->loadingPanel.Get()) panel->SetActive(false);
}

}  // namespace Velmora
