/*
 * Shows one modal error panel with a message and a Retry button, built entirely in code. The first
 * Show creates the object tree; after that the same tree is switched on and off, with its message
 * and action replaced each time. The action is used once: PressRetry takes it out, hides the panel
 * and then runs it.
 */
#include "Sdk/Host/SdkHostErrorPanel.h"

#include <utility>

#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Engine/StaticReset.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Sdk/Host/SdkToast.h"

namespace Velmora::Sdk {

namespace {

// Handles to the built tree, null until the first Show. If root no longer refers to an object, the
// next Show builds the tree again.
Kiln::ObjectPtr<Kiln::GameObject> root;
Kiln::ObjectPtr<Brindle::Text> messageLabel;
std::function<void()> retryAction;

Kiln::GameObject* Child(Kiln::GameObject& parent, const char* name, Kiln::Vector2 anchorMin, Kiln::Vector2 anchorMax) {
  Kiln::GameObject* child = Kiln::GameObject::Create(name, &parent.GetTransform());
  Brindle::RectTransform* rect = Brindle::RectTransform::Ensure(*child);
  // The anchors are fractions of the parent, and with zero offsets the child fills exactly that
  // area. The panel, from 0.1 to 0.9 across, takes 80% of the width; the button, from 0.28 to 0.72
  // of the panel, takes about 35% of it.
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetOffsetMin({0.0f, 0.0f});
  rect->SetOffsetMax({0.0f, 0.0f});
  return child;
}

Brindle::Image* AddImage(Kiln::GameObject& object, Kiln::Color color, bool rounded) {
  auto* image = object.AddComponent<Brindle::Image>();
  image->SetColor(color);
  image->raycastTarget = true;
  if (rounded) image->sprite = Brindle::Image::SpriteKind::Rounded;
  return image;
}

Brindle::Text* AddLabel(Kiln::GameObject& object, const std::string& text, float fontSize) {
  auto* label = object.AddComponent<Brindle::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->SetColor(Kiln::Color{1.0f, 1.0f, 1.0f, 1.0f});
  label->wordWrap = true;
  // Labels let touches through, so a press on the word "Retry" reaches the button's image.
  label->raycastTarget = false;
  label->horizontalAlign = Kiln::HorizontalAlign::Center;
  label->verticalAlign = Kiln::VerticalAlign::Middle;
  return label;
}

void Build() {
  Kiln::GameObject* object = Kiln::GameObject::Create(SdkHostErrorPanel::RootName);
  // Keeps the panel across scene loads, as the host that shows it also persists.
  Kiln::DontDestroyOnLoad(object);
  object->SetHidden(true);
  Brindle::RectTransform::Ensure(*object);
  object->AddComponent<Brindle::Canvas>()->sortingOrder = SdkHostErrorPanel::SortingOrder;
  auto* scaler = object->AddComponent<Brindle::CanvasScaler>();
  scaler->uiScaleMode = Brindle::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080.0f, 1920.0f};
  scaler->matchWidthOrHeight = 0.5f;
  object->AddComponent<Brindle::GraphicRaycaster>();
  Brindle::EventSystem::Init();

  Kiln::GameObject* backdrop = Child(*object, "Backdrop", {0.0f, 0.0f}, {1.0f, 1.0f});
  // Covers the whole canvas and takes touches, so that what lies behind cannot be pressed while
  // the panel is up.
  AddImage(*backdrop, Kiln::Color{0.0f, 0.0f, 0.0f, 0.72f}, false);

  Kiln::GameObject* panel = Child(*object, "Panel", {0.1f, 0.35f}, {0.9f, 0.65f});
  AddImage(*panel, Kiln::Color{0.12f, 0.13f, 0.16f, 0.98f}, true);

  Kiln::GameObject* message = Child(*panel, "Message", {0.06f, 0.28f}, {0.94f, 0.94f});
  messageLabel = AddLabel(*message, SdkToast::ServiceStartFailed, 34.0f);

  Kiln::GameObject* retry = Child(*panel, "Retry", {0.28f, 0.06f}, {0.72f, 0.24f});
  Brindle::Image* retryImage = AddImage(*retry, Kiln::Color{0.09f, 0.36f, 0.85f, 1.0f}, true);
  auto* button = retry->AddComponent<Brindle::Button>();
  button->SetTargetGraphic(retryImage);
  // The listener looks up the current action when pressed, so Show can change the action without
  // touching the button.
  button->AddListener([] { SdkHostErrorPanel::PressRetry(); });

  Kiln::GameObject* label = Child(*retry, "Label", {0.0f, 0.0f}, {1.0f, 1.0f});
  AddLabel(*label, "Retry", 32.0f);

  // Left inactive, so nothing is visible until Show has set the message.
  object->SetActive(false);
  root = object;
}

}  // namespace

void SdkHostErrorPanel::Show(const std::string& message, std::function<void()> onRetry) {
  if (!root) Build();
  // A Show while the panel is already up replaces both action and message; the earlier action is
  // dropped without running.
  retryAction = std::move(onRetry);
  messageLabel->text = message.empty() ? std::string(SdkToast::ServiceStartFailed) : message;
  root->SetActive(true);
}

void SdkHostErrorPanel::Hide() {
  // Dropping the action frees whatever it captured and leaves nothing for a later press to run.
  retryAction = nullptr;
  if (Kiln::GameObject* object = root.Get()) object->SetActive(false);
}

bool SdkHostErrorPanel::IsVisible() {
  Kiln::GameObject* object = root.Get();
  // An object already marked for destruction counts as not visible, even if still active.
  return object != nullptr && !object->IsDestroyPending() && object->ActiveSelf();
}

std::string SdkHostErrorPanel::Message() {
  Brindle::Text* label = messageLabel.Get();
  return label != nullptr ? label->text : std::string();
}

void SdkHostErrorPanel::PressRetry() {
  // The action is moved out first because Hide clears it. Hide comes before the call because the
  // action may show the panel again, as a refused restart does, and hiding afterwards would close
  // that new panel.
  std::function<void()> action = std::move(retryAction);
  Hide();
  if (action) action();
}

Kiln::GameObject* SdkHostErrorPanel::Root() { return root.Get(); }

void SdkHostErrorPanel::UnloadStatic() {
  retryAction = nullptr;
  if (Kiln::GameObject* object = root.Get()) Kiln::Destroy(object);
  // The handles are cleared by hand so that a Show right after this builds a new tree instead of
  // using the one being destroyed.
  root = nullptr;
  messageLabel = nullptr;
}

// The panel lives as long as the process (an in-process reboot only hides it); tests remove it.
KILN_STATIC_RESET("SdkHostErrorPanel", Kiln::ResetScope::Process, &SdkHostErrorPanel::UnloadStatic,
                  [] { return Kiln::ResetStateText(SdkHostErrorPanel::Root() != nullptr, SdkHostErrorPanel::IsVisible()); })

}  // namespace Velmora::Sdk
