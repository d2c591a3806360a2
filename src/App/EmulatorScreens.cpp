/*
 * Polls the active emulator each frame and keeps one card on screen that matches the prompt it is
 * waiting on. Update compares that prompt with the copy in shown, and when they differ it calls
 * Clear and then Show. A tap on a card's button goes through Answer, which removes the card and
 * hands the choice to the emulator. The state that matters is the pair shown and content: Clear
 * empties both and Show fills both, so they change together.
 */
#include "App/EmulatorScreens.h"

#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"

namespace Velmora {

namespace {

using Sdk::EmulatorPrompt;
using Sdk::EmulatorPromptKind;

// The one live component. Install and Uninstall both ask Get() for it, and null means there is
// nothing to reuse or destroy.
Kiln::ObjectPtr<EmulatorScreens> installed;

// The platform's own look: light cards and dark text, unlike the game's dark panels.
const Kiln::Color Dim{0.0f, 0.0f, 0.0f, 0.55f};
const Kiln::Color Card{0.97f, 0.97f, 0.98f, 1.0f};
const Kiln::Color Ink{0.11f, 0.12f, 0.15f, 1.0f};
const Kiln::Color Muted{0.42f, 0.44f, 0.50f, 1.0f};
// Fills for the buttons. Primary and Buy carry White text, while the pale Secondary carries Ink so
// its label stays readable.
const Kiln::Color Primary{0.10f, 0.45f, 0.91f, 1.0f};
const Kiln::Color Buy{0.12f, 0.62f, 0.33f, 1.0f};
const Kiln::Color Secondary{0.88f, 0.89f, 0.92f, 1.0f};
const Kiln::Color White{1.0f, 1.0f, 1.0f, 1.0f};

// Anchors are fractions of the parent, and zero offsets put the edges exactly on them, so a card
// scales with the window. In a parent 1000 units wide, anchors 0.06 to 0.94 give a child from 60
// to 940. A title inside it at 0.08 to 0.92 then runs from 130.4 to 869.6.
Kiln::GameObject* Child(Kiln::GameObject& parent, const char* name, Kiln::Vector2 anchorMin, Kiln::Vector2 anchorMax) {
  Kiln::GameObject* child = Kiln::GameObject::Create(name, &parent.GetTransform());
  Brindle::RectTransform* rect = Brindle::RectTransform::Ensure(*child);
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetOffsetMin({0.0f, 0.0f});
  rect->SetOffsetMax({0.0f, 0.0f});
  return child;
}

// Returns the image because AddButton needs it as the button's target graphic.
Brindle::Image* Fill(Kiln::GameObject& object, Kiln::Color color, bool rounded) {
  auto* image = object.AddComponent<Brindle::Image>();
  image->SetColor(color);
  if (rounded) image->sprite = Brindle::Image::SpriteKind::Rounded;
  return image;
}

void Label(Kiln::GameObject& parent, const char* name, Kiln::Vector2 anchorMin, Kiln::Vector2 anchorMax,
           const std::string& text, float fontSize, Kiln::Color color) {
  Kiln::GameObject* object = Child(parent, name, anchorMin, anchorMax);
  auto* label = object->AddComponent<Brindle::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->SetColor(color);
  label->wordWrap = true;
  // A button's label covers its whole face, so the text must not take the tap meant for the image
  // behind it.
  label->raycastTarget = false;
}

// The image is added first because the button is then pointed at it. The label comes last, as a
// child stretched over the full button.
void AddButton(Kiln::GameObject& parent, const char* name, Kiln::Vector2 anchorMin, Kiln::Vector2 anchorMax,
               const std::string& text, Kiln::Color color, Kiln::Color textColor, std::function<void()> onClick) {
  Kiln::GameObject* object = Child(parent, name, anchorMin, anchorMax);
  Brindle::Image* image = Fill(*object, color, true);
  auto* button = object->AddComponent<Brindle::Button>();
  button->SetTargetGraphic(image);
  button->AddListener(std::move(onClick));
  Label(*object, "Label", {0.0f, 0.0f}, {1.0f, 1.0f}, text, 46.0f, textColor);
}

}  // namespace

// A second call returns the component that is already there, so a repeated install cannot stack
// two sets of cards.
EmulatorScreens* EmulatorScreens::Install() {
  if (EmulatorScreens* live = installed.Get()) return live;
  Kiln::GameObject* object = Kiln::GameObject::Create(ObjectName);
  // Loading another scene must not remove the screens: prompts can come up in the start scene as
  // well as in the game scene.
  Kiln::DontDestroyOnLoad(object);
  object->SetHidden(true);
  Brindle::RectTransform::Ensure(*object);
  object->AddComponent<Brindle::Canvas>()->sortingOrder = SortingOrder;
  object->AddComponent<Brindle::CanvasScaler>();
  object->AddComponent<Brindle::GraphicRaycaster>();
  Brindle::EventSystem::Init();
  EmulatorScreens* screens = object->AddComponent<EmulatorScreens>();
  installed = screens;
  return screens;
}

// Destroys the whole object, so an open card goes with it. Without an installed component it does
// nothing harmful.
void EmulatorScreens::Uninstall() {
  if (EmulatorScreens* live = installed.Get()) Kiln::Destroy(&live->GetGameObject());
  installed = nullptr;
}

void EmulatorScreens::Update() {
  std::shared_ptr<Sdk::HostSdkEmulator> emulator = Sdk::HostSdkEmulator::Active();
  // Without an emulator the prompt is an empty one, so a card left from an earlier emulator is
  // cleared by the comparison below.
  EmulatorPrompt prompt = emulator ? emulator->CurrentPrompt() : EmulatorPrompt{};
  // Only the kind and the product id decide whether the card is rebuilt. Sign-in followed by terms
  // differs in kind, and two purchases in a row differ in product id. With nothing asked and
  // nothing shown both sides are empty, and the frame ends here.
  if (prompt.kind == shown.kind && prompt.productId == shown.productId) return;
  Clear();
  if (prompt.kind != EmulatorPromptKind::None) Show(prompt);
}

void EmulatorScreens::Answer(bool accept) {
  std::shared_ptr<Sdk::HostSdkEmulator> emulator = Sdk::HostSdkEmulator::Active();
  // The card goes at once; the emulator answers on its own thread and the next prompt (if any) follows.
  Clear();
  if (emulator) emulator->AnswerPrompt(accept);
}

void EmulatorScreens::Clear() {
  // Destroying the content object takes the dimmed backdrop, the card and its buttons together,
  // since they are all its children.
  if (content != nullptr) Kiln::Destroy(content);
  content = nullptr;
  shown = EmulatorPrompt{};
}

// Expects Clear to have run, as Update does: content is overwritten here, and an earlier card
// would stay on screen with nothing pointing to it.
void EmulatorScreens::Show(const EmulatorPrompt& prompt) {
  shown = prompt;
  content = Child(GetGameObject(), "Prompt", {0.0f, 0.0f}, {1.0f, 1.0f});
  Fill(*content, Dim, false);  // blocks every tap below while the platform asks
  Kiln::GameObject* card = Child(*content, "Card", {0.06f, 0.30f}, {0.94f, 0.70f});
  Fill(*card, Card, true);
  Kiln::ObjectPtr<EmulatorScreens> self(this);
  // Builds a listener with the choice fixed in it; answer(true) does not answer anything yet. The
  // listener looks the component up at the time of the tap, so it does nothing if the screens are
  // gone by then.
  auto answer = [self](bool accept) {
    return [self, accept] {
      if (EmulatorScreens* screens = self.Get()) screens->Answer(accept);
    };
  };
  switch (prompt.kind) {
    case EmulatorPromptKind::SignIn:
      Label(*card, "Title", {0.08f, 0.74f}, {0.92f, 0.92f}, "Sign in", 64.0f, Ink);
      Label(*card, "Account", {0.08f, 0.50f}, {0.92f, 0.72f},
            "Continue as " + (prompt.accountName.empty() ? std::string("this player") : prompt.accountName), 50.0f, Ink);
      Label(*card, "Note", {0.08f, 0.34f}, {0.92f, 0.50f}, "Your progress is kept with your platform account.", 36.0f,
            Muted);
      AddButton(*card, "Sign In", {0.18f, 0.08f}, {0.82f, 0.26f}, "Sign in", Primary, White, answer(true));
      break;
    case EmulatorPromptKind::Terms:
      Label(*card, "Title", {0.08f, 0.76f}, {0.92f, 0.92f}, "Terms of Service", 62.0f, Ink);
      Label(*card, "Body", {0.08f, 0.34f}, {0.92f, 0.74f},
            "To play online, please read and accept the Terms of Service and the Privacy Policy (version " +
                prompt.termsVersion + ").",
            40.0f, Ink);
      AddButton(*card, "Accept", {0.18f, 0.08f}, {0.82f, 0.26f}, "Accept", Primary, White, answer(true));
      break;
    case EmulatorPromptKind::PurchaseConfirmation: {
      const std::string price = prompt.price.empty() ? std::string("Buy") : prompt.price;
      Label(*card, "Title", {0.08f, 0.78f}, {0.92f, 0.93f}, "Confirm purchase", 60.0f, Ink);
      // An empty description falls back to the product id. The muted line below prints the id in
      // either case, so such a card shows it twice.
      Label(*card, "Item", {0.08f, 0.56f}, {0.92f, 0.76f},
            prompt.description.empty() ? prompt.productId : prompt.description, 50.0f, Ink);
      Label(*card, "Product", {0.08f, 0.46f}, {0.92f, 0.56f}, prompt.productId, 32.0f, Muted);
      Label(*card, "Price", {0.08f, 0.30f}, {0.92f, 0.46f}, price, 64.0f, Ink);
      AddButton(*card, "Cancel", {0.06f, 0.07f}, {0.46f, 0.25f}, "Cancel", Secondary, Ink, answer(false));
      AddButton(*card, "Buy", {0.54f, 0.07f}, {0.94f, 0.25f}, "Buy", Buy, White, answer(true));
      break;
    }
    case EmulatorPromptKind::None:
      break;
  }
}

}  // namespace Velmora
