/*
 * Builds and runs two pop-ups that share one life cycle: built hidden, filled and shown by Show,
 * ended by their close method. The root object's active flag is the open state, and the timer hold
 * and the report to UIController hang on its change, so an opening is paired with one closing. The
 * purchase panel keeps a pointer to the settings on sale and hands the deal to PUController; the
 * unlock panel walks a list page by page and passes its entries to PUController at the end.
 */
#include "UI/Screens/PUUIPopups.h"

#include "Engine/GameObject.h"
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
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Progression/PUController.h"
#include "Progression/PUSettings.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/SafeAreaRect.h"
#include "UI/Screens/ScreenWidgets.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"

namespace Brindle {

using Velmora::UIKit;
using Velmora::UILayout;

namespace {

void PlayButtonSound() { AudioController::PlaySound(AudioController::Clips().buttonSound); }

// A pop-up holds the level timer while it is open, as the game's other pop-ups do.
void HoldLevelTimer() {
  if (Velmora::GameController::Data().GameplayTimerEnabled() && Velmora::GameController::IsGameActive()) {
    Velmora::LevelController::Timer().Pause();
  }
}

// The test is made afresh at closing, so a game that stopped being active while the pop-up was
// open does not get its timer resumed.
void ReleaseLevelTimer() {
  if (Velmora::GameController::Data().GameplayTimerEnabled() && Velmora::GameController::IsGameActive()) {
    Velmora::LevelController::Timer().Resume();
  }
}

// The pop-up's root: a canvas above the in-game page, a dim that catches taps, and the safe area.
struct PopupRoot {
  Kiln::GameObject* root = nullptr;
  Image* dim = nullptr;
  RectTransform* safe = nullptr;
};

PopupRoot MakePopupRoot(Kiln::Transform& parent, const char* name) {
  PopupRoot made;
  RectTransform* root = UIKit::MakeStretched(parent, name);
  made.root = &root->GetGameObject();
  auto* canvas = made.root->AddComponent<Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.powerUpPopup", 42));
  // The dim hangs under the root, not the safe area, so it also covers the screen edges the safe
  // area leaves out.
  made.dim = UIKit::MakeBackdrop(root->GetTransform(), "Dim", UILayout::Color("dim"));
  made.safe = UIKit::MakeStretched(root->GetTransform(), "Safe Area");
  made.safe->GetGameObject().AddComponent<Velmora::SafeAreaRect>();
  return made;
}

}  // namespace

// ---- purchase -----------------------------------------------------------------------------------------------

PUUIPurchasePanel* PUUIPurchasePanel::Build(Kiln::Transform& parent) {
  const PopupRoot made = MakePopupRoot(parent, "Power Up Purchase");
  Kiln::GameObject& root = *made.root;
  RectTransform* safe = made.safe;
  auto* panel = root.AddComponent<PUUIPurchasePanel>();
  panel->panelRoot = &root;
  panel->safeAreaRectTransform = safe;
  Image* box = UIKit::MakePanel(safe->GetTransform(), "Panel", "puPurchase.panel", UILayout::Color("panel"), true);
  // The box takes taps itself; otherwise a tap on the panel could fall through to the dim, whose
  // button closes the pop-up.
  box->raycastTarget = true;
  Kiln::Transform& t = box->GetTransform();
  UIKit::MakeLabel(t, "Title", "puPurchase.title", "GET MORE", 72.0f, UILayout::Color("title"));
  Image* well = UIKit::MakePanel(t, "Preview Well", "puPurchase.preview", UILayout::Color("rowFace"), true);
  panel->previewImage = UIKit::MakeLabel(well->GetTransform(), "Preview", "", "", 200.0f, {1, 1, 1, 1});
  panel->previewImage->Rect().Stretch();
  panel->amountText = UIKit::MakeLabel(t, "Amount", "puPurchase.amount", "x3", 80.0f, UILayout::Color("gold"));
  panel->descriptionText = UIKit::MakeLabel(t, "Description", "puPurchase.description", "", 46.0f, UILayout::Color("text"));
  panel->descriptionText->wordWrap = true;
  Text* price = nullptr;
  panel->purchaseButton = UIKit::MakeButton(t, "Purchase Button", "puPurchase.buy", "", "green", &price);
  price->richText = false;
  // Margin and coin both scale with the label's font size: at size 50 the margin is 60 units and
  // the 50-unit coin is centred 65 units left of the label's middle.
  price->marginLeft = price->fontSize * 1.2f;
  Text* coin = UIKit::MakeLabel(price->GetTransform(), "Currency", "", UIKit::Icon("coin"), price->fontSize, {1, 1, 1, 1});
  coin->Rect().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  coin->Rect().SetSizeDelta({price->fontSize, price->fontSize});
  coin->Rect().SetAnchoredPosition({-price->fontSize * 1.3f, 0.0f});
  panel->priceText = price;
  panel->currencyIcon = coin;
  panel->smallCloseButton = UIKit::MakeIconButton(t, "Close Button", "popup.close", "close", "red");
  // The dim around the panel closes it too.
  panel->bigCloseButton = made.dim->GetGameObject().AddComponent<Button>();
  panel->coinPanel = Velmora::ScreenWidgets::BuildCoinsPanel(safe->GetTransform(), "game.coins", false);
  root.SetActive(false);
  return panel;
}

void PUUIPurchasePanel::Init() {
  // Show calls this too, so the flag matters: with the listeners added twice, one press would run
  // the purchase twice.
  if (initialised) return;
  initialised = true;
  if (purchaseButton) purchaseButton->AddListener([this] { PurchasePUButton(); });
  auto close = [this] {
    PlayButtonSound();
    ClosePurchasePUPanel();
  };
  if (smallCloseButton) smallCloseButton->AddListener(close);
  if (bigCloseButton) bigCloseButton->AddListener(close);
  if (coinPanel) coinPanel->Init();
}

void PUUIPurchasePanel::Show(PUSettings& value) {
  Init();
  settings = &value;
  if (coinPanel) coinPanel->Activate();
  // Read before the root is switched on; afterwards it would be true even for a fresh opening, and
  // the timer would not be held.
  const bool wasOpen = IsOpened();
  if (panelRoot) panelRoot->SetActive(true);
  if (previewImage) previewImage->text = UIKit::Icon(value.Icon());
  if (descriptionText) descriptionText->text = value.Description();
  if (priceText) priceText->text = std::to_string(value.Price());
  if (amountText) amountText->text = FormatPowerUpAmount(AmountFormat, value.PurchaseAmount());
  if (currencyIcon) currencyIcon->text = UIKit::Icon("coin");
  // Calling Show on an open pop-up swaps the content only, as a second pause and report would have
  // no matching close.
  if (!wasOpen) {
    HoldLevelTimer();
    UIController::OnPopupWindowOpened(this);
  }
}

void PUUIPurchasePanel::PurchasePUButton() {
  PlayButtonSound();
  if (settings == nullptr) return;
  // A false result leaves the pop-up open with the same settings, so the button can be pressed
  // again.
  if (PUController::PurchasePowerUp(settings->Type())) ClosePurchasePUPanel();
}

void PUUIPurchasePanel::ClosePurchasePUPanel() {
  // A repeated close ends here, so the timer is not resumed and UIController not told a second
  // time.
  if (!IsOpened()) return;
  panelRoot->SetActive(false);
  if (coinPanel) coinPanel->Disable();
  UIController::OnPopupWindowClosed(this);
  ReleaseLevelTimer();
}

// False without a root as well, which is why code behind an IsOpened test uses panelRoot
// unchecked.
bool PUUIPurchasePanel::IsOpened() const { return panelRoot && panelRoot->ActiveSelf(); }

// ---- unlock -------------------------------------------------------------------------------------------------

PUUIUnlockPanel* PUUIUnlockPanel::Build(Kiln::Transform& parent) {
  const PopupRoot made = MakePopupRoot(parent, "Power Up Unlock");
  Kiln::GameObject& root = *made.root;
  RectTransform* safe = made.safe;
  auto* panel = root.AddComponent<PUUIUnlockPanel>();
  panel->panelRoot = &root;
  Image* box = UIKit::MakePanel(safe->GetTransform(), "Panel", "puUnlock.panel", UILayout::Color("panel"), true);
  // The dim gets no Button in this pop-up, so a tap beside the box does not reach ClosePanel.
  box->raycastTarget = true;
  Kiln::Transform& t = box->GetTransform();
  panel->titleText = UIKit::MakeLabel(t, "Title", "puUnlock.title", "NEW POWER-UP!", 76.0f, UILayout::Color("gold"));
  Image* well = UIKit::MakePanel(t, "Preview Well", "puUnlock.preview", UILayout::Color("rowFace"), true);
  panel->previewImage = UIKit::MakeLabel(well->GetTransform(), "Preview", "", "", 230.0f, {1, 1, 1, 1});
  panel->previewImage->Rect().Stretch();
  panel->descriptionText = UIKit::MakeLabel(t, "Description", "puUnlock.description", "", 48.0f, UILayout::Color("text"));
  panel->descriptionText->wordWrap = true;
  panel->pageText = UIKit::MakeLabel(t, "Page", "puUnlock.page", "", 40.0f, UILayout::Color("textDim"));
  panel->closeButton = UIKit::MakeButton(t, "Close Button", "puUnlock.ok", "GOT IT", "green");
  panel->closeButton->AddListener([panel] {
    PlayButtonSound();
    panel->ClosePanel();
  });
  root.SetActive(false);
  return panel;
}

void PUUIUnlockPanel::Show(const std::vector<PUSettings*>& list) {
  if (list.empty()) return;
  const bool wasOpen = IsOpened();
  // The vector is copied, so the caller's may go, but the settings it points to must last until
  // the final page is closed.
  powerUps = list;
  pageIndex = 0;
  if (panelRoot) panelRoot->SetActive(true);
  ShowPage();
  if (!wasOpen) {
    HoldLevelTimer();
    UIController::OnPopupWindowOpened(this);
  }
}

void PUUIUnlockPanel::ShowPage() {
  if (pageIndex < 0 || pageIndex >= PageCount()) return;
  const PUSettings& settings = *powerUps[static_cast<size_t>(pageIndex)];
  if (descriptionText) descriptionText->text = settings.Description();
  // A single entry shows no page number; with two, index 0 reads "1 / 2".
  if (pageText) pageText->text = PageCount() > 1 ? std::to_string(pageIndex + 1) + " / " + std::to_string(PageCount()) : "";
  if (previewImage) {
    previewImage->text = UIKit::Icon(settings.Icon());
    Kiln::Transform& t = previewImage->GetTransform();
    // The running scale-in is stopped before the reset, or turning a page quickly would leave two
    // tweens writing one scale.
    previewCase.Kill();
    t.SetLocalScale({PreviewStartScale, PreviewStartScale, 1.0f});
    previewCase = Tween::DoScale(t, Kiln::Vector3{1.0f, 1.0f, 1.0f}, PreviewSeconds).SetEasing(Ease::Type::BackOut);
  }
}

void PUUIUnlockPanel::ClosePanel() {
  if (!IsOpened()) return;
  // With two entries the first press goes from index 0 to 1 and returns; the second finds 1 + 1 <
  // 2 false and closes.
  if (pageIndex + 1 < PageCount()) {
    ++pageIndex;
    ShowPage();
    return;
  }
  previewCase.Kill();
  panelRoot->SetActive(false);
  UIController::OnPopupWindowClosed(this);
  ReleaseLevelTimer();
  // The list is taken out and the panel reset before any unlock runs, so code reached from
  // UnlockPowerUp finds the pop-up closed and empty, and a new Show from there is not wiped
  // afterwards.
  const std::vector<PUSettings*> announced = std::move(powerUps);
  powerUps.clear();
  pageIndex = 0;
  for (PUSettings* settings : announced) PUController::UnlockPowerUp(settings->Type());
}

bool PUUIUnlockPanel::IsOpened() const { return panelRoot && panelRoot->ActiveSelf(); }

}  // namespace Brindle
