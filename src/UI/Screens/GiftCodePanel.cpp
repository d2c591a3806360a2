/*
 * Opens, runs and closes the single gift code popup. Show instantiates the template, records the
 * panel as current and initializes it; Start attaches the button handlers. From then on
 * RedeemService owns the redeem state: Claim submits the text, and each state change comes back
 * through the subscription to RefreshState, which sets what can be tapped or typed. While a result
 * is awaited the panel refuses to close, unless the wait has timed out.
 */
#include "UI/Screens/GiftCodePanel.h"

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Prefab.h"
#include "Engine/StaticReset.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Base/Utf16.h"
#include "Sdk/Commerce/RedeemService.h"
#include "Sdk/Host/SdkHost.h"
#include "Sdk/Host/SdkToast.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Velmora::Sdk {

namespace {

// The one open panel, or empty. Show sets it; Close, OnDestroy and the session reset clear it.
Kiln::ObjectPtr<GiftCodePanel>& Current() {
  static Kiln::ObjectPtr<GiftCodePanel> current;
  return current;
}

void PlayButtonSound() { Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound); }

// The text is trimmed first, so one made of spaces alone counts as blank.
bool IsBlank(const std::string& text) { return Utf16::Trim(text).empty(); }

// Anchors at the parent's opposite corners with zero offsets make the rectangle follow the
// parent's size.
void StretchOverParent(Brindle::RectTransform& rect) {
  rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  rect.SetOffsetMin({0.0f, 0.0f});
  rect.SetOffsetMax({0.0f, 0.0f});
}

// The panel as the game ships it: "Block" backdrop, "Panel" (the scaled root, authored 660 wide) holding
// "OpenAnim" with the title, the code field and the two buttons.
void BuildTemplate(Kiln::GameObject& root) {
  // The object names given below are also lookup keys: ResolveReferences searches for "Block",
  // "Panel", "OpenAnim/ClaimBtn" and "OpenAnim/CloseBtn", so a rename here must be made there too.
  Brindle::RectTransform::Ensure(root);
  // Its own sorting layer, so it covers every page of the main canvas, the menu's included.
  auto* canvas = root.AddComponent<Brindle::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.gift", 65));
  root.AddComponent<GiftCodePanel>();
  Kiln::Transform& t = root.GetTransform();
  UIKit::MakeBackdrop(t, "Block", UILayout::Color("pageDim"));
  Brindle::Image* panel = UIKit::MakePanel(t, "Panel", "gift.panel", UILayout::Color("panel"), true);
  panel->raycastTarget = true;
  Brindle::RectTransform* open = UIKit::MakeStretched(panel->GetTransform(), "OpenAnim");
  Kiln::Transform& o = open->GetTransform();
  UIKit::MakeLabel(o, "Icon", "gift.icon", UIKit::Icon("gift"), 120.0f, {1, 1, 1, 1});
  UIKit::MakeLabel(o, "Title", "gift.title", "GIFT CODE", 60.0f, UILayout::Color("title"));
  Brindle::Text* hint = UIKit::MakeLabel(o, "Hint", "gift.hint", "Enter your code to claim a reward", 30.0f,
                                         UILayout::Color("textDim"));
  hint->wordWrap = true;

  Brindle::Image* field = UIKit::MakePanel(o, "Code Field", "gift.field", UILayout::Color("pill"), true);
  field->raycastTarget = true;
  auto* input = field->GetGameObject().AddComponent<Brindle::InputField>();
  Brindle::Text* label = UIKit::MakeLabel(field->GetTransform(), "Text", "", "", UILayout::Font("gift.field", 40.0f),
                                          UILayout::Color("text"));
  label->Rect().Stretch();
  // Insets the text by 28 units on the left and right: in a field 400 wide it gets 344. The
  // placeholder below uses the same insets so that both start at the same place.
  label->Rect().SetOffsetMin({28.0f, 0.0f});
  label->Rect().SetOffsetMax({-28.0f, 0.0f});
  label->wordWrap = false;
  label->horizontalAlign = Kiln::HorizontalAlign::Left;
  Brindle::Text* placeholder = UIKit::MakeLabel(field->GetTransform(), "Placeholder", "", "GIFT-CODE",
                                                UILayout::Font("gift.field", 40.0f), UILayout::Color("grey"));
  placeholder->Rect().Stretch();
  placeholder->Rect().SetOffsetMin({28.0f, 0.0f});
  placeholder->Rect().SetOffsetMax({-28.0f, 0.0f});
  placeholder->horizontalAlign = Kiln::HorizontalAlign::Left;
  input->SetTextComponent(label);
  input->SetPlaceholder(placeholder);
  input->SetTargetGraphic(field);

  UIKit::MakeButton(o, "ClaimBtn", "gift.claim", "CLAIM", "green");
  UIKit::MakeIconButton(o, "CloseBtn", "gift.close", "close", "red");
}

}  // namespace

const Kiln::Prefab& GiftCodePanel::DefaultTemplate() {
  // Created on the first call and kept, so the returned reference stays valid for a caller that
  // stores its address.
  static const Kiln::Prefab prefab("Gift Code Panel", BuildTemplate);
  return prefab;
}

GiftCodePanel* GiftCodePanel::Instance() { return Current().Get(); }

GiftCodePanel* GiftCodePanel::Show(const Kiln::Prefab* panelTemplate) {
  // An open panel is returned as it is, whatever template was passed, so its typed text is kept.
  if (GiftCodePanel* open = Instance()) return open;
  if (panelTemplate == nullptr || !panelTemplate->Valid()) {
    Kiln::Log::Error("[Velmora][SDK] gift code prefab is not assigned.");
    return nullptr;
  }
  Brindle::Canvas* canvas = Brindle::UIController::MainCanvas();
  Kiln::Transform* parent = canvas != nullptr ? &canvas->GetTransform() : nullptr;
  Kiln::GameObject* object = panelTemplate->Instantiate(parent);
  if (object == nullptr) return nullptr;
  object->GetTransform().SetAsLastSibling();
  StretchOverParent(*Brindle::RectTransform::Ensure(*object));
  auto* panel = object->GetComponent<GiftCodePanel>();
  // A template without the component still works: it is added here and finds its parts by name.
  if (panel == nullptr) panel = object->AddComponent<GiftCodePanel>();
  // Recorded before Initialize, so code reached from there already finds this panel through
  // Instance().
  Current() = panel;
  panel->Initialize();
  return panel;
}

void GiftCodePanel::CloseCurrent() {
  if (GiftCodePanel* open = Instance()) open->Close();
}

void GiftCodePanel::Start() {
  ResolveReferences();
  // The handlers are attached once; a second listener on the claim button would run Claim twice
  // for one tap.
  if (handlersAttached) return;
  handlersAttached = true;
  if (claimButton) claimButton->AddListener([this] { Claim(); });
  if (closeButton) closeButton->AddListener([this] { RequestClose(); });
}

// Fills only the references that are still empty, so ones assigned beforehand win and repeated
// calls from Initialize and Start change nothing already found. The buttons are searched for under
// the panel root, so without that root they stay unresolved.
void GiftCodePanel::ResolveReferences() {
  Kiln::Transform& t = GetTransform();
  if (!maskRect) {
    if (Kiln::Transform* block = t.Find("Block")) maskRect = block->GetGameObject().GetComponent<Brindle::RectTransform>();
  }
  if (!panelScaleRoot) {
    if (Kiln::Transform* panel = t.Find("Panel")) panelScaleRoot = &panel->GetGameObject();
  }
  if (!inputField) inputField = GetGameObject().GetComponentInChildren<Brindle::InputField>(true);
  if (panelScaleRoot) {
    Kiln::Transform& root = panelScaleRoot->GetTransform();
    if (!claimButton) {
      if (Kiln::Transform* claim = root.Find("OpenAnim/ClaimBtn")) claimButton = claim->GetGameObject().GetComponent<Brindle::Button>();
    }
    if (!closeButton) {
      if (Kiln::Transform* close = root.Find("OpenAnim/CloseBtn")) closeButton = close->GetGameObject().GetComponent<Brindle::Button>();
    }
  }
}

void GiftCodePanel::Initialize() {
  if (initialized) return;
  initialized = true;
  ResolveReferences();
  ConfigureInput();
  ApplyScale();
  Subscribe();
  RefreshState();
  // Comes after RefreshState, which has decided whether the field can be edited; the new panel
  // starts empty and asks for focus.
  if (inputField) {
    inputField->SetText("");
    inputField->ActivateInputField();
  }
}

void GiftCodePanel::ConfigureInput() {
  if (!inputField) return;
  inputField->characterLimit = CharacterLimit;
  inputField->contentType = Brindle::InputField::ContentType::Standard;
  inputField->keyboardType = Brindle::InputField::KeyboardType::Default;
  inputField->shouldHideMobileInput = false;
  if (inputField->TextComponent() == nullptr) Kiln::Log::Error("[Velmora][SDK] gift code input has no text component.");
  if (inputField->TargetGraphic() == nullptr) {
    inputField->SetTargetGraphic(inputField->GetGameObject().GetComponent<Brindle::Image>());
  }
}

void GiftCodePanel::ApplyScale() {
  Brindle::Canvas* canvas = Brindle::UIController::MainCanvas();
  if (canvas != nullptr && panelScaleRoot) {
    const float width = canvas->Size().x;
    // A canvas without a width yet would scale the panel to zero, so the template's own scale is
    // kept.
    if (width > 0.0f) {
      // Makes the panel take PanelWidthRatio of the canvas width: on a canvas exactly
      // TemplatePanelWidth wide the scale equals the ratio, and on one twice as wide it doubles.
      const float s = width * PanelWidthRatio / TemplatePanelWidth;
      panelScaleRoot->GetTransform().SetLocalScale({s, s, 1.0f});
    }
  }
  if (maskRect) {
    // The backdrop lies outside the scaled root and must cover its whole parent, so its scale is
    // reset to 1.
    maskRect->GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
    StretchOverParent(*maskRect);
  }
}

void GiftCodePanel::RefreshState() {
  const bool busy = RedeemService::IsBusy();
  const bool awaiting = RedeemService::IsAwaitingResult();
  const bool locked = RedeemService::IsAttributionLocked();
  const bool timedOut = RedeemService::Phase() == RedeemPhase::TimedOut;
  if (claimButton) claimButton->SetInteractable(SdkHost::IsReady() && !busy && !awaiting && !locked);
  // Editing is freed earlier than claiming: after a time-out with the result still awaited, the
  // player can change the code, but the claim button stays off because awaiting alone disables it.
  const bool inputEnabled = !busy && !locked && (!awaiting || timedOut);
  if (!inputField) return;
  inputField->SetInteractable(inputEnabled);
  // After a success the used code is cleared and focus dropped. Otherwise focus returns only to an
  // editable field that still holds text, such as a code to correct after a failed attempt.
  if (RedeemService::LastSuccessCode()) {
    inputField->SetText("");
    inputField->DeactivateInputField();
  } else if (inputEnabled && !inputField->IsFocused() && !inputField->GetText().empty()) {
    inputField->ActivateInputField();
  }
}

void GiftCodePanel::Claim() {
  // Repeats the service's part of the button's conditions, so a call that arrives before the
  // button is refreshed submits nothing.
  if (RedeemService::IsBusy() || RedeemService::IsAwaitingResult() || RedeemService::IsAttributionLocked()) return;
  const std::string text = inputField ? inputField->GetText() : std::string();
  if (IsBlank(text)) {
    SdkToast::ShowRedeem(SdkToast::RedeemEmptyInput);
    if (inputField) inputField->ActivateInputField();
    return;
  }
  Brindle::Haptic::Play(Brindle::Haptic::HAPTIC_LIGHT);
  PlayButtonSound();
  // An accepted code updates the controls at once; a refused one leaves them as they are.
  if (RedeemService::Submit(text)) RefreshState();
}

void GiftCodePanel::RequestClose() {
  // Checked before the sound, so a refused tap stays silent.
  if (RedeemService::IsAwaitingResult() && RedeemService::Phase() != RedeemPhase::TimedOut) return;
  PlayButtonSound();
  Close();
}

void GiftCodePanel::Close() {
  // Checked here as well because CloseCurrent gets here without going through RequestClose.
  if (RedeemService::IsAwaitingResult() && RedeemService::Phase() != RedeemPhase::TimedOut) return;
  RedeemService::OnPanelClosed();
  // Cleared before the object is destroyed, so a following Show builds a new panel instead of
  // returning this one.
  if (Current().Get() == this) Current() = nullptr;
  Unsubscribe();
  Kiln::Destroy(&GetGameObject());
}

void GiftCodePanel::Subscribe() {
  if (subscribed) return;
  subscribed = true;
  // The callback holds a plain pointer to this panel, so it must be removed before the panel is
  // gone; Close, OnDisable and OnDestroy each do that.
  RedeemService::AddStateChanged(SimpleCallback::Bind<&GiftCodePanel::OnStateChanged>(this));
}

void GiftCodePanel::Unsubscribe() {
  if (!subscribed) return;
  subscribed = false;
  // A newly made callback is enough, as callbacks with the same target and method compare equal.
  RedeemService::RemoveStateChanged(SimpleCallback::Bind<&GiftCodePanel::OnStateChanged>(this));
}

void GiftCodePanel::OnEnable() {
  // Does nothing until Initialize has run, which subscribes by itself. On a later enable the state
  // is read again, because changes raised while disabled were not received.
  if (initialized) {
    Subscribe();
    RefreshState();
  }
}

void GiftCodePanel::OnDisable() { Unsubscribe(); }

// Covers a panel destroyed without Close. After Close both steps find nothing left to do.
void GiftCodePanel::OnDestroy() {
  Unsubscribe();
  if (Current().Get() == this) Current() = nullptr;
}

}  // namespace Velmora::Sdk

// The session reset only forgets the panel and doesn't destroy it; the second function reports
// whether one is still recorded.
KILN_STATIC_RESET("GiftCodePanel", Kiln::ResetScope::Session, [] { Velmora::Sdk::Current() = nullptr; },
                  [] { return Kiln::ResetStateText(Velmora::Sdk::GiftCodePanel::Instance() != nullptr); })
