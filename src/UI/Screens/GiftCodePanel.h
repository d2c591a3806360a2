#pragma once
// The gift code pop-up: a backdrop over the whole screen, a panel three quarters of the canvas wide with a
// code field, a claim button and a close button. It passes the typed code to the redeem service and mirrors the
// service: claim and typing are possible only when a code may be sent, and the panel cannot be closed while a
// result is awaited, until the wait has timed out. At most one panel is open. Main thread only.

#include <string>

#include "Engine/Component.h"
#include "Engine/Object.h"

namespace Kiln {
class GameObject;
class Prefab;
}  // namespace Kiln

namespace Brindle {
class Button;
class InputField;
class RectTransform;
}  // namespace Brindle

namespace Velmora::Sdk {

class GiftCodePanel final : public Kiln::Component {
 public:
  static constexpr float PanelWidthRatio = 0.75f;
  // The panel's authored width, canvas units.
  static constexpr float TemplatePanelWidth = 660.0f;
  static constexpr int CharacterLimit = 128;

  // Opens the panel made from template under the main canvas, or returns the one already open; nullptr
  // (logged) when there is no template.
  static GiftCodePanel* Show(const Kiln::Prefab* panelTemplate);
  // The game's own panel template, built in code.
  static const Kiln::Prefab& DefaultTemplate();
  // Closes the open panel, if any (also when a host session stops).
  static void CloseCurrent();
  static GiftCodePanel* Instance();

  // Closes this panel unless a result is still awaited and has not timed out.
  void Close();

  // Authored references; empty ones are found among the children when the panel starts.
  Kiln::ObjectPtr<Brindle::RectTransform> maskRect;
  Kiln::ObjectPtr<Kiln::GameObject> panelScaleRoot;
  Kiln::ObjectPtr<Brindle::InputField> inputField;
  Kiln::ObjectPtr<Brindle::Button> claimButton;
  Kiln::ObjectPtr<Brindle::Button> closeButton;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Initialize();
  void ResolveReferences();
  void ConfigureInput();
  void ApplyScale();
  void RefreshState();
  void OnStateChanged() { RefreshState(); }
  void Claim();
  void RequestClose();
  void Subscribe();
  void Unsubscribe();

  bool initialized = false;
  bool handlersAttached = false;
  bool subscribed = false;
};

}  // namespace Velmora::Sdk
