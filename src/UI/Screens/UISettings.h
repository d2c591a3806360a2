#pragma once
// The settings popup: a panel sliding up over a dim background, holding a list of settings buttons (sound,
// music and vibration toggles, the privacy-policy and terms-of-use links, sign-out). The panel is as tall as its visible
// entries. SettingsPanelButton opens it from other screens. Main thread only.

#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"
#include "Framework/AudioType.h"
#include "Framework/TweenCase.h"
#include "Framework/UI/UIPage.h"

namespace Brindle {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace Brindle

namespace Kiln {
class Transform;
}

namespace Velmora {

// Opens a link with the system's browser (replaceable so that tests and headless runs see the request).
class LinkOpener {
 public:
  using Handler = std::function<void(const std::string& url)>;
  static void Open(const std::string& url);
  static void SetHandler(Handler handler);
  static void UnloadStatic();
};

class SettingsButtonBase : public Kiln::Component {
 public:
  Brindle::RectTransform* RectTransform() const { return rect; }
  Brindle::Button* Button() const { return button; }
  bool IsSelected() const { return isSelected; }

  // Creation: takes the rectangle and button, connects the click, deselects, then Init.
  void Start() override;
  virtual void Init() {}
  virtual void Select() { isSelected = true; }
  virtual void Deselect() { isSelected = false; }
  virtual void OnClick() = 0;

 protected:
  Brindle::RectTransform* rect = nullptr;
  Brindle::Button* button = nullptr;
  bool isSelected = false;
  bool created = false;
};

class SettingsLinkButton : public SettingsButtonBase {
 public:
  std::string url;
  void OnClick() override;
};

// The privacy-policy link: shown only while monetization is active and the link is set.
class SettingsPrivacyButton : public SettingsButtonBase {
 public:
  std::string url;
  void Init() override;
  void Select() override;
  void Deselect() override;
  void OnClick() override;
  // Currently selected link button (keyboard / controller focus), or nullptr.
  static SettingsButtonBase* SelectedElement();

 protected:
  virtual std::string LinkFromSettings() const;
};

class SettingsTermsButton final : public SettingsPrivacyButton {
 protected:
  std::string LinkFromSettings() const override;
};

// An on/off entry of the settings list: a switch drawn with the active or the disabled colour and "ON" or
// "OFF", and a selection highlight that fades in when selected.
class SettingsToggleButton : public SettingsButtonBase {
 public:
  Kiln::ObjectPtr<Brindle::Image> imageRef;
  Kiln::ObjectPtr<Brindle::Text> stateText;
  Kiln::ObjectPtr<Brindle::Image> selectionImage;
  Kiln::Color activeSprite;
  Kiln::Color disableSprite;
  bool isActive = true;

  void Select() override;
  void Deselect() override;
  // Reads the state from what the switch controls, and draws it.
  void Refresh();

 protected:
  virtual bool ReadState() const = 0;
  void Draw();

 private:
  Brindle::TweenCase selectionFade;
};

class SettingsSoundToggleButton final : public SettingsToggleButton {
 public:
  bool universal = false;
  Brindle::AudioType type = Brindle::AudioType::Sound;
  std::vector<Brindle::AudioType> availableAudioTypes;

  void Init() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnClick() override;

 protected:
  // Whether its audio (every audio type when universal) is on.
  bool ReadState() const override;

 private:
  int volumeListener = 0;
};

// The vibration switch: shows whether haptics are on and flips them (the save record keeps the choice);
// follows changes made elsewhere (a restored save).
class SettingsHapticToggleButton final : public SettingsToggleButton {
 public:
  void Init() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnClick() override;

 protected:
  bool ReadState() const override;

 private:
  int stateListener = 0;
};

// A grouping entry of the settings list: visible when one of its children is active.
class SettingsElementsGroup final : public Kiln::Component {
 public:
  bool IsVisible() const;
};

// A button on other screens that opens the settings popup.
class SettingsPanelButton final : public Kiln::Component {
 public:
  void Start() override;

 private:
  bool connected = false;
};

class UISettings final : public Brindle::UIPage {
 public:
  static constexpr float AnimationSeconds = 0.3f;
  static constexpr float HiddenOffset = 2000.0f;
  static constexpr float BackdropAlpha = 0.3f;

  Kiln::ObjectPtr<Brindle::Image> backgroundImage;
  Kiln::ObjectPtr<Brindle::RectTransform> panelRectTransform;
  Kiln::ObjectPtr<Brindle::RectTransform> contentRectTransform;
  Kiln::ObjectPtr<Brindle::Button> closeButton;
  // Height of the panel around the list (title, margins).
  float panelChrome = 300.0f;

  static UISettings* Build(Kiln::Transform& root);

  void Init() override;
  void PlayShowAnimation() override;
  void PlayHideAnimation() override;
  // Sets the panel's height from the content rectangle and its visible children, and stacks them.
  void RecalculatePanelSize();
  void Close(bool withSound);

 private:
  Kiln::Vector2 shownPosition;
  bool initialised = false;
  Brindle::TweenCase fadeCase;
  Brindle::TweenCase slideCase;
};


}  // namespace Velmora
