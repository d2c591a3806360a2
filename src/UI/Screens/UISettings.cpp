#include "UI/Screens/UISettings.h"
#include "Engine/StaticReset.h"

#include <SDL.h>

#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "UI/Screens/MonetizationSettings.h"
#include "UI/Screens/SettingsLogoutButton.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Velmora {

namespace {

void PlayButtonSound() { Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound); }

// A static inside a function is created on first use, so a handler can be set early without
// depending on the order of static initialisation.
LinkOpener::Handler& LinkHandler() {
  static LinkOpener::Handler handler;
  return handler;
}

// Returns a reference to the pointer itself, so callers assign through it. It holds one button at
// most and does not own it.
SettingsButtonBase*& Selected() {
  static SettingsButtonBase* selected = nullptr;
  return selected;
}

}  // namespace

// ---- LinkOpener -------------------------------------------------------------------------------------------

void LinkOpener::Open(const std::string& url) {
  // An installed handler replaces the system call completely. Without one SDL_OpenURL is used,
  // which returns 0 on success; another result is only logged, and the caller is not told.
  if (LinkHandler()) {
    LinkHandler()(url);
    return;
  }
  if (SDL_OpenURL(url.c_str()) != 0) Kiln::Log::Warning(std::string("[UI]: cannot open the link: ") + SDL_GetError());
}

// Passing an empty handler brings SDL_OpenURL back.
void LinkOpener::SetHandler(Handler handler) { LinkHandler() = std::move(handler); }

void LinkOpener::UnloadStatic() {
  LinkHandler() = nullptr;
  Selected() = nullptr;
}

// ---- settings buttons -------------------------------------------------------------------------------------

void SettingsButtonBase::Start() {
  // A second Start would connect the click twice. Deselect comes before Init so that Init begins
  // from the unselected look.
  if (created) return;
  created = true;
  rect = Brindle::RectTransform::Ensure(GetGameObject());
  // Looked up on this same object, so the component has to sit where the Button is. Without one
  // the rest is still set up, but no click arrives.
  button = GetComponent<Brindle::Button>();
  if (button != nullptr) button->AddListener([this] { OnClick(); });
  isSelected = false;
  Deselect();
  Init();
}

void SettingsLinkButton::OnClick() {
  LinkOpener::Open(url);
  PlayButtonSound();
}

std::string SettingsPrivacyButton::LinkFromSettings() const { return MonetizationSettings::Current().privacyLink; }

std::string SettingsTermsButton::LinkFromSettings() const { return MonetizationSettings::Current().termsOfUseLink; }

void SettingsPrivacyButton::Init() {
  const MonetizationData& settings = MonetizationSettings::Current();
  // The link is taken over only while the settings are active, and a button left without one
  // switches its own object off. The row around it stays active; the SettingsElementsGroup on the
  // row is what takes it out of the list.
  if (settings.isActive) url = LinkFromSettings();
  if (!settings.isActive || url.empty()) GetGameObject().SetActive(false);
}

void SettingsPrivacyButton::Select() {
  isSelected = true;
  Selected() = this;
}

void SettingsPrivacyButton::Deselect() {
  isSelected = false;
  // Clears the shared pointer only if it still points here, so a late Deselect cannot drop another
  // button's selection.
  if (Selected() == this) Selected() = nullptr;
}

SettingsButtonBase* SettingsPrivacyButton::SelectedElement() { return Selected(); }

void SettingsPrivacyButton::OnClick() {
  if (url.empty()) return;
  LinkOpener::Open(url);
  PlayButtonSound();
}

void SettingsSoundToggleButton::Init() {
  // A universal toggle drives music and sound together; a plain one works with type alone and does
  // not use this list.
  if (universal) availableAudioTypes = {Brindle::AudioType::Music, Brindle::AudioType::Sound};
  Refresh();
}

// A universal toggle is on only if both kinds are on. With music on and sound off it reads as off,
// so the next click turns both on.
bool SettingsSoundToggleButton::ReadState() const {
  if (universal) {
    for (Brindle::AudioType t : availableAudioTypes) {
      if (!Brindle::AudioController::IsAudioTypeActive(t)) return false;
    }
    return true;
  }
  return Brindle::AudioController::IsAudioTypeActive(type);
}

void SettingsToggleButton::Draw() {
  if (imageRef) imageRef->SetColor(isActive ? activeSprite : disableSprite);
  if (stateText) stateText->text = isActive ? "ON" : "OFF";
}

void SettingsToggleButton::Refresh() {
  isActive = ReadState();
  Draw();
}

void SettingsSoundToggleButton::OnEnable() {
  // Refreshes first, because volume changes made while the toggle was disabled did not reach it.
  Refresh();
  if (volumeListener != 0) return;
  volumeListener = Brindle::AudioController::OnVolumeChanged.Add([this](Brindle::AudioType changed, float) {
    // type and universal are read when the event arrives, so it does not matter that MakeToggle
    // sets them after adding the component.
    if (universal || changed == type) Refresh();
  });
}

void SettingsSoundToggleButton::OnDisable() {
  // The listener holds a bare this, so it is removed while the toggle is disabled; the 0 lets
  // OnEnable add it again.
  Brindle::AudioController::OnVolumeChanged.Remove(volumeListener);
  volumeListener = 0;
}

void SettingsToggleButton::Select() {
  isSelected = true;
  if (!selectionImage) return;
  selectionImage->GetGameObject().SetActive(true);
  selectionImage->SetColor(selectionImage->GetColor().WithAlpha(0.0f));
  selectionFade.Kill();
  selectionFade = Brindle::Tween::DoColor(*selectionImage, selectionImage->GetColor().WithAlpha(0.2f), 0.2f);
}

void SettingsToggleButton::Deselect() {
  isSelected = false;
  selectionFade.Kill();
  if (!selectionImage) return;
  selectionImage->SetColor(selectionImage->GetColor().WithAlpha(0.0f));
  selectionImage->GetGameObject().SetActive(false);
}

void SettingsSoundToggleButton::OnClick() {
  isActive = !isActive;
  // The volume is fixed before the loop because the listener from OnEnable can rewrite isActive
  // while the loop runs. When both kinds are turned on, the change to music can cause a Refresh
  // that finds sound still off and sets isActive back to false; the stored 1.0 still goes to
  // sound.
  const float volume = isActive ? 1.0f : 0.0f;
  if (universal) {
    for (Brindle::AudioType t : availableAudioTypes) Brindle::AudioController::SetVolume(t, volume);
  } else {
    Brindle::AudioController::SetVolume(type, volume);
  }
  Draw();
  // Comes after the volume change, so the click is played under the new setting.
  PlayButtonSound();
}

void SettingsHapticToggleButton::Init() { Refresh(); }

bool SettingsHapticToggleButton::ReadState() const { return Brindle::Haptic::IsActive(); }

void SettingsHapticToggleButton::OnEnable() {
  Refresh();
  if (stateListener != 0) return;
  stateListener = Brindle::Haptic::AddStateChanged([this](bool) { Refresh(); });
}

void SettingsHapticToggleButton::OnDisable() {
  Brindle::Haptic::RemoveStateChanged(stateListener);
  stateListener = 0;
}

void SettingsHapticToggleButton::OnClick() {
  // The switch's change event redraws the button.
  Brindle::Haptic::SetIsActive(!isActive);
  PlayButtonSound();
}

// Looks at the direct children and their own active flags, not at the group's own flag. A group
// without children counts as hidden.
bool SettingsElementsGroup::IsVisible() const {
  for (Kiln::Transform* child : GetTransform().Children()) {
    if (child->GetGameObject().ActiveSelf()) return true;
  }
  return false;
}

void SettingsPanelButton::Start() {
  // Keeps the listener from being added twice. The listener captures nothing, so it does not
  // depend on this component staying alive.
  if (connected) return;
  connected = true;
  if (auto* button = GetComponent<Brindle::Button>()) {
    button->AddListener([] {
      Brindle::UIController::ShowPage<UISettings>();
      PlayButtonSound();
    });
  }
}

// ---- UISettings -------------------------------------------------------------------------------------------

void UISettings::Init() {
  if (initialised) return;
  initialised = true;
  // Read once, before a slide has moved the panel; show and hide both measure from it.
  if (panelRectTransform) shownPosition = panelRectTransform->AnchoredPosition();
  if (closeButton) closeButton->AddListener([this] { Close(true); });
  // A tap on the dimmed background closes the page silently, while the close button adds the click
  // sound.
  if (backgroundImage) {
    if (auto* dim = backgroundImage->GetComponent<Brindle::Button>()) dim->AddListener([this] { Close(false); });
  }
}

void UISettings::Close(bool withSound) {
  if (withSound) PlayButtonSound();
  Brindle::UIController::HidePage(this);
}

// Stacks the visible rows from the top down and makes the panel as tall as the rows plus the fixed
// space around them. With the default values and rows of 150, five rows give 300 + 750 = 1050;
// with both links hidden, three rows give 300 + 450 = 750. The width stays as it is.
void UISettings::RecalculatePanelSize() {
  if (!panelRectTransform || !contentRectTransform) return;
  // The content is stretched inside the panel, so its size delta is the negative sum of its insets
  // and not a height. That is why the sign is dropped, and why repeated calls do not keep growing
  // the panel.
  float height = std::fabs(contentRectTransform->SizeDelta().y);
  float y = 0.0f;
  for (Kiln::Transform* child : contentRectTransform->GetTransform().Children()) {
    Kiln::GameObject& object = child->GetGameObject();
    bool visible = object.ActiveSelf();
    // For a row with a group the children decide instead of the row's own flag, since a hidden
    // link switches off its button and leaves the row object active.
    if (auto* group = object.GetComponent<SettingsElementsGroup>()) visible = group->IsVisible();
    auto* rect = object.GetComponent<Brindle::RectTransform>();
    if (!visible || rect == nullptr) continue;
    const float h = rect->SizeDelta().y;
    // Anchors and pivot go to the top centre, so -y places the row's top edge below the top of the
    // content: 0, -150, -300 and so on.
    rect->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    rect->SetAnchoredPosition({0.0f, -y});
    y += h;
    height += h;
  }
  const Kiln::Vector2 size = panelRectTransform->SizeDelta();
  panelRectTransform->SetSizeDelta({size.x, height});
}

void UISettings::PlayShowAnimation() {
  // Done on each show, because rows may have been switched on or off since the last one.
  RecalculatePanelSize();
  fadeCase.Kill();
  slideCase.Kill();
  if (panelRectTransform) {
    panelRectTransform->SetAnchoredPosition({shownPosition.x, shownPosition.y - HiddenOffset});
    slideCase = Brindle::Tween::DoAnchoredPosition(*panelRectTransform, shownPosition, AnimationSeconds)
                    .SetEasing(Brindle::Ease::Type::SineOut);
  }
  Kiln::ObjectPtr<UISettings> self = this;
  // Runs when the fade ends, so the page is reported open after 0.3 seconds. The slide carries no
  // callback, which is why a page without a background reports at once.
  auto opened = [self] {
    if (UISettings* page = self.Get()) {
      Brindle::UIController::OnPageOpened(page);
      Brindle::UIController::OnPopupWindowOpened(page);
    }
  };
  if (backgroundImage) {
    backgroundImage->SetColor(backgroundImage->GetColor().WithAlpha(0.0f));
    fadeCase = Brindle::Tween::DoColor(*backgroundImage, backgroundImage->GetColor().WithAlpha(BackdropAlpha), AnimationSeconds)
                   .OnComplete(opened);
  } else {
    opened();
  }
}

void UISettings::PlayHideAnimation() {
  fadeCase.Kill();
  slideCase.Kill();
  // Both tweens start from the present position and alpha, so a hide during the entrance does not
  // jump. As on show, the end of the fade does the reporting.
  if (panelRectTransform) {
    slideCase = Brindle::Tween::DoAnchoredPosition(*panelRectTransform, {shownPosition.x, shownPosition.y - HiddenOffset},
                                                   AnimationSeconds)
                    .SetEasing(Brindle::Ease::Type::SineIn);
  }
  Kiln::ObjectPtr<UISettings> self = this;
  auto closed = [self] {
    if (UISettings* page = self.Get()) {
      Brindle::UIController::OnPageClosed(page);
      Brindle::UIController::OnPopupWindowClosed(page);
    }
  };
  if (backgroundImage) {
    fadeCase = Brindle::Tween::DoColor(*backgroundImage, backgroundImage->GetColor().WithAlpha(0.0f), AnimationSeconds)
                   .OnComplete(closed);
  } else {
    closed();
  }
}

namespace {

// One row of the settings list: an icon, a name and (for toggles) an on/off switch.
Brindle::Button* MakeRow(Kiln::Transform& content, const char* name, const std::string& icon, const std::string& label,
                         Brindle::RectTransform*& rowRect) {
  const Kiln::Vector2 size = UILayout::Size("settings.row", {760.0f, 150.0f});
  // Handed back next to the button because the two serve different ends: behaviour components go
  // on the button, while the row is what the list stacks and sizes.
  rowRect = UIKit::MakeRect(content, name, "");
  rowRect->SetSizeDelta(size);
  Kiln::GameObject& row = rowRect->GetGameObject();
  Brindle::Button* button = UIKit::MakeButton(row.GetTransform(), "Button", "", "", "rowFace");
  auto* buttonRect = button->GetComponent<Brindle::RectTransform>();
  buttonRect->Stretch();
  // The face is inset by 22 at the bottom and 10 at the top. A row 150 high shows a face of 118,
  // and neighbouring faces stand 32 apart although the rows touch.
  buttonRect->SetOffsetMin({0.0f, 22.0f});
  buttonRect->SetOffsetMax({0.0f, -10.0f});
  Brindle::Text* iconText = UIKit::MakeLabel(button->GetTransform(), "Icon", "settings.rowIcon", icon, 70.0f,
                                             UILayout::Color("text"));
  (void)iconText;
  Brindle::Text* text = UIKit::MakeLabel(button->GetTransform(), "Label", "settings.rowLabel", label, 54.0f,
                                         UILayout::Color("text"));
  text->horizontalAlign = Kiln::HorizontalAlign::Left;
  return button;
}

template <class Toggle>
Toggle* MakeToggle(Kiln::Transform& content, const char* name, const std::string& icon, const std::string& label) {
  Brindle::RectTransform* rowRect = nullptr;
  Brindle::Button* button = MakeRow(content, name, icon, label, rowRect);
  auto* toggle = button->GetGameObject().AddComponent<Toggle>();
  toggle->activeSprite = UILayout::Color("green");
  toggle->disableSprite = UILayout::Color("grey");
  Brindle::Image* pill = UIKit::MakePanel(button->GetTransform(), "Switch", "settings.switch", toggle->activeSprite, true);
  toggle->imageRef = pill;
  toggle->stateText = UIKit::MakeLabel(pill->GetTransform(), "State", "", "ON", 44.0f, UILayout::Color("buttonText"));
  toggle->stateText->Rect().Stretch();
  Brindle::Image* selection = UIKit::MakePanel(button->GetTransform(), "Selection", "", {1, 1, 1, 0}, true);
  selection->Rect().Stretch();
  toggle->selectionImage = selection;
  return toggle;
}

}  // namespace

UISettings* UISettings::Build(Kiln::Transform& root) {
  Brindle::RectTransform* pageRect = UIKit::MakeStretched(root, "UISettings");
  Kiln::GameObject& pageObject = pageRect->GetGameObject();
  auto* canvas = pageObject.AddComponent<Brindle::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.settings", 55));
  auto* page = pageObject.AddComponent<UISettings>();
  Brindle::Image* dim = UIKit::MakeBackdrop(pageObject.GetTransform(), "Background", {0, 0, 0, BackdropAlpha});
  auto* dimButton = dim->GetGameObject().AddComponent<Brindle::Button>();
  dimButton->SetTargetGraphic(nullptr);
  page->backgroundImage = dim;
  Brindle::Image* panel = UIKit::MakePanel(pageObject.GetTransform(), "Panel", "settings.panel", UILayout::Color("panel"), true);
  panel->raycastTarget = true;
  page->panelRectTransform = &panel->Rect();
  UIKit::MakeLabel(panel->GetTransform(), "Title", "settings.title", "SETTINGS", 80.0f, UILayout::Color("title"));
  page->closeButton = UIKit::MakeIconButton(panel->GetTransform(), "Close Button", "popup.close", "close", "red");
  page->panelChrome = UILayout::Value("settings.chrome", 300.0f);
  Brindle::RectTransform* content = UIKit::MakeStretched(panel->GetTransform(), "Content");
  const float top = UILayout::Value("settings.contentTop", 200.0f);
  content->SetOffsetMin({0.0f, page->panelChrome - top});
  content->SetOffsetMax({0.0f, -top});
  page->contentRectTransform = content;
  Kiln::Transform& c = content->GetTransform();
  MakeToggle<SettingsSoundToggleButton>(c, "Sound Toggle", UIKit::Icon("speaker"), "SOUND")->type =
      Brindle::AudioType::Sound;
  MakeToggle<SettingsSoundToggleButton>(c, "Music Toggle", UIKit::Icon("note"), "MUSIC")->type =
      Brindle::AudioType::Music;
  MakeToggle<SettingsHapticToggleButton>(c, "Vibration Toggle", UIKit::Icon("vibrate"), "VIBRATION");
  Brindle::RectTransform* rowRect = nullptr;
  MakeRow(c, "Privacy Policy", UIKit::Icon("shield"), "PRIVACY POLICY", rowRect)->GetGameObject().AddComponent<SettingsPrivacyButton>();
  // The row (not only its button) leaves the list when the link is hidden.
  rowRect->GetGameObject().AddComponent<SettingsElementsGroup>();
  MakeRow(c, "Terms Of Use", UIKit::Icon("document"), "TERMS OF USE", rowRect)->GetGameObject().AddComponent<SettingsTermsButton>();
  rowRect->GetGameObject().AddComponent<SettingsElementsGroup>();
  MakeRow(c, "Logout", UIKit::Icon("signout"), "SIGN OUT", rowRect)->GetGameObject().AddComponent<Sdk::SettingsLogoutButton>();
  return page;
}


// Registers UnloadStatic with the process-wide reset, along with a function that describes the
// state by two facts: whether a handler is set and whether a button is selected.
KILN_STATIC_RESET("LinkOpener", Kiln::ResetScope::Process, &LinkOpener::UnloadStatic,
                  [] { return Kiln::ResetStateText(static_cast<bool>(LinkHandler()), Selected() != nullptr); })

}  // namespace Velmora
