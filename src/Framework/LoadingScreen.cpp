/*
 * Builds and fades a full-screen overlay that outlives scene changes. Show creates it or brings
 * the existing one back to full opacity, and the static setters act on whichever overlay is live.
 * MarkAsReadyToHide starts a fade that Update carries out; at its end the overlay gives up the
 * static slot, destroys itself and runs the queued callbacks.
 */
#include "Framework/LoadingScreen.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Engine/Time.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Engine/StaticReset.h"

namespace Brindle {
namespace {

Kiln::ObjectPtr<LoadingScreen> instance;

// Ensures the RectTransform, which is why Build can use GetComponent on each child without a null
// check.
Kiln::GameObject* Child(Kiln::GameObject& parent, const char* name) {
  Kiln::GameObject* child = Kiln::GameObject::Create(name, &parent.GetTransform());
  RectTransform::Ensure(*child);
  return child;
}

}  // namespace

LoadingScreen* LoadingScreen::Instance() {
  LoadingScreen* live = instance.Get();
  // An overlay waiting for destruction is treated as gone, so Show builds a fresh one instead of
  // reviving it.
  return live != nullptr && !live->IsDestroyPending() ? live : nullptr;
}

LoadingScreen* LoadingScreen::Show() {
  LoadingScreen* screen = Instance();
  if (screen == nullptr) {
    Kiln::GameObject* object = Kiln::GameObject::Create(OverlayName);
    Kiln::DontDestroyOnLoad(object);
    RectTransform::Ensure(*object);
    object->AddComponent<Canvas>()->sortingOrder = SortingOrder;
    object->AddComponent<CanvasScaler>();
    // Presses must hit the overlay's backdrop, or a tap on the loading screen would reach what is behind it.
    object->AddComponent<GraphicRaycaster>();
    EventSystem::Init();
    screen = object->AddComponent<LoadingScreen>();
    // Build creates the group, label and bar that Show and the static setters use without null
    // checks, so it runs before the slot is filled.
    screen->Build();
    instance = screen;
  }
  // Calling Show during a fade cancels it. Callbacks already queued stay in the list and run when
  // a later fade completes.
  screen->hiding = false;
  screen->fadeElapsedSeconds = 0.0f;
  screen->group->SetAlpha(1.0f);
  screen->group->blocksRaycasts = true;
  return screen;
}

void LoadingScreen::Build() {
  Kiln::GameObject& root = GetGameObject();
  group = root.AddComponent<CanvasGroup>();

  Kiln::GameObject* background = Child(root, "Background");
  background->GetComponent<RectTransform>()->Stretch();
  background->AddComponent<Image>()->SetColor(Kiln::Color::FromBytes(38, 46, 70));

  Kiln::GameObject* title = Child(root, "Title");
  auto* titleRect = title->GetComponent<RectTransform>();
  titleRect->SetCentered({900.0f, 200.0f});
  titleRect->SetAnchoredPosition({0.0f, 160.0f});
  auto* titleText = title->AddComponent<Text>();
  titleText->text = "VELMORA";
  titleText->fontSize = 140.0f;
  titleText->SetColor(Kiln::Color::FromBytes(255, 204, 72));
  // The texts and the bar ignore presses, which leaves the background to catch them across the
  // whole screen.
  titleText->raycastTarget = false;

  Kiln::GameObject* line = Child(root, "Status");
  auto* lineRect = line->GetComponent<RectTransform>();
  lineRect->SetCentered({900.0f, 80.0f});
  lineRect->SetAnchoredPosition({0.0f, -120.0f});
  status = line->AddComponent<Text>();
  status->text = "Loading...";
  status->fontSize = 48.0f;
  status->SetColor(Kiln::Color::FromBytes(220, 226, 240));
  status->raycastTarget = false;

  Kiln::GameObject* track = Child(root, "Progress Track");
  auto* trackRect = track->GetComponent<RectTransform>();
  trackRect->SetCentered({640.0f, 28.0f});
  trackRect->SetAnchoredPosition({0.0f, -220.0f});
  auto* trackImage = track->AddComponent<Image>();
  trackImage->SetColor(Kiln::Color::FromBytes(24, 28, 44));
  trackImage->raycastTarget = false;

  // A child stretched over the track, so a fill amount of 0.5 covers the track's left or right
  // half according to the image's fill direction.
  Kiln::GameObject* fill = Child(*track, "Progress Fill");
  fill->GetComponent<RectTransform>()->Stretch();
  bar = fill->AddComponent<Image>();
  bar->SetColor(Kiln::Color::FromBytes(255, 204, 72));
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->SetFillAmount(0.0f);
  bar->raycastTarget = false;
}

void LoadingScreen::SetLoadingText(const std::string& text) {
  // Without a live overlay the text is dropped, not kept for the next one; SetProgress behaves the
  // same way.
  if (LoadingScreen* screen = Instance()) screen->status->text = text;
}

void LoadingScreen::SetProgress(float progress) {
  if (LoadingScreen* screen = Instance()) screen->bar->SetFillAmount(std::clamp(progress, 0.0f, 1.0f));
}

void LoadingScreen::MarkAsReadyToHide(std::function<void()> onHidden) {
  LoadingScreen* screen = Instance();
  if (screen == nullptr) {
    // With nothing to hide, the callback runs at once, before this call returns, so callers must
    // be ready for both timings.
    if (onHidden) onHidden();
    return;
  }
  if (onHidden) screen->onHiddenCallbacks.push_back(std::move(onHidden));
  // A call during the fade only adds its callback; the fade does not start over.
  if (screen->hiding) return;
  screen->hiding = true;
  screen->fadeElapsedSeconds = 0.0f;
  screen->bar->SetFillAmount(1.0f);
}

bool LoadingScreen::IsShown() { return Instance() != nullptr; }

bool LoadingScreen::IsHiding() {
  LoadingScreen* screen = Instance();
  return screen != nullptr && screen->hiding;
}

void LoadingScreen::Update() {
  if (!hiding) return;
  // Unscaled time lets the fade finish even while game time is slowed or stopped.
  fadeElapsedSeconds += Kiln::Time::UnscaledDeltaTime();
  // A quarter of the way through FadeSeconds, t is 0.25 and alpha 0.75. The cap keeps alpha from
  // going below 0 after a long frame.
  float t = std::min(1.0f, fadeElapsedSeconds / FadeSeconds);
  group->SetAlpha(1.0f - t);
  // Taps reach the game while the screen fades: it is on its way out.
  group->blocksRaycasts = false;
  if (t < 1.0f) return;
  hiding = false;
  // Emptied before the callbacks run, so they see IsShown as false, and one that calls Show gets a
  // new overlay.
  if (instance.Get() == this) instance = nullptr;
  Kiln::Destroy(&GetGameObject());
  // The callbacks run from a local list, so the loop does not depend on this object's member.
  std::vector<std::function<void()>> callbacks = std::move(onHiddenCallbacks);
  onHiddenCallbacks.clear();
  for (auto& callback : callbacks) callback();
}

void LoadingScreen::OnDestroy() {
  // A newer overlay may already hold the slot, and it must keep it. Callbacks still queued when
  // the object is destroyed before its fade ends are not run.
  if (instance.Get() == this) instance = nullptr;
}

void LoadingScreen::UnloadStatic() {
  // Instance skips an overlay already being destroyed, so Destroy is not requested for it again.
  if (LoadingScreen* screen = Instance()) Kiln::Destroy(&screen->GetGameObject());
  instance = nullptr;
}

KILN_STATIC_RESET("LoadingScreen", Kiln::ResetScope::Session, &LoadingScreen::UnloadStatic,
                  [] { return Kiln::ResetStateText(instance.Get() != nullptr); })

}  // namespace Brindle
