#pragma once
// The power-up bar's two pop-ups, drawn above the in-game page through their own canvas.
// PUUIPurchasePanel sells one pack of a power-up for coins; when coins are short the store page opens over
// it and it stays open. PUUIUnlockPanel announces power-ups that open at this level, one page each; closing
// the last page unlocks them all, in order. While either is open, board taps are ignored and the level
// timer holds. Made by PUUIController::Build. Main thread only.

#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Framework/TweenCase.h"

namespace Kiln {
class Transform;
}
namespace Velmora {
class CurrencyUIPanelSimple;
}

namespace Brindle {

class Button;
class Canvas;
class PUSettings;
class RectTransform;
class Text;

class PUUIPurchasePanel final : public Kiln::Component {
 public:
  // Text of the amount one purchase adds; "{0}" is the purchase amount.
  static constexpr const char* AmountFormat = "x{0}";

  Kiln::ObjectPtr<Kiln::GameObject> panelRoot;
  Kiln::ObjectPtr<RectTransform> safeAreaRectTransform;
  Kiln::ObjectPtr<Text> previewImage;
  Kiln::ObjectPtr<Text> amountText;
  Kiln::ObjectPtr<Text> descriptionText;
  Kiln::ObjectPtr<Text> priceText;
  Kiln::ObjectPtr<Text> currencyIcon;
  Kiln::ObjectPtr<Button> smallCloseButton;
  Kiln::ObjectPtr<Button> bigCloseButton;
  Kiln::ObjectPtr<Button> purchaseButton;
  Kiln::ObjectPtr<Velmora::CurrencyUIPanelSimple> coinPanel;

  static PUUIPurchasePanel* Build(Kiln::Transform& parent);

  // Connects the buttons (once).
  void Init();
  // Opens the pop-up for a power-up.
  void Show(PUSettings& settings);
  // The buy button: bought → closes; coins short → the store page is open over the pop-up, which stays.
  void PurchasePUButton();
  void ClosePurchasePUPanel();
  bool IsOpened() const;
  // The power-up on sale, or nullptr.
  PUSettings* Settings() const { return settings; }

 private:
  PUSettings* settings = nullptr;
  bool initialised = false;
};

class PUUIUnlockPanel final : public Kiln::Component {
 public:
  static constexpr float PreviewStartScale = 0.6f;
  static constexpr float PreviewSeconds = 0.25f;

  Kiln::ObjectPtr<Kiln::GameObject> panelRoot;
  Kiln::ObjectPtr<Text> previewImage;
  Kiln::ObjectPtr<Text> titleText;
  Kiln::ObjectPtr<Text> descriptionText;
  Kiln::ObjectPtr<Text> pageText;
  Kiln::ObjectPtr<Button> closeButton;

  static PUUIUnlockPanel* Build(Kiln::Transform& parent);

  // Opens on the first of the power-ups to announce.
  void Show(const std::vector<PUSettings*>& list);
  // Next page; after the last one the pop-up closes and every listed power-up is unlocked.
  void ClosePanel();
  bool IsOpened() const;
  int PageIndex() const { return pageIndex; }
  int PageCount() const { return static_cast<int>(powerUps.size()); }

 private:
  void ShowPage();
  std::vector<PUSettings*> powerUps;
  int pageIndex = 0;
  TweenCase previewCase;
};

}  // namespace Brindle
