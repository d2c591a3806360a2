#pragma once
// The coins panel of the in-game, completion and menu screens: the currency's icon and amount, redrawn on
// every change while active when updateOnChange is set. Main thread only; needs the wallet.

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Progression/CurrencyType.h"

namespace Brindle {
class Button;
class Text;
}  // namespace Brindle

namespace Velmora {

class Currency;

class CurrencyUIPanelSimple : public Kiln::Component {
 public:
  CurrencyType currencyType = CurrencyType::Coins;
  bool updateOnChange = true;
  // Abbreviated amount (1.5K) instead of the plain integer.
  bool useFormattedAmount = true;
  Kiln::ObjectPtr<Brindle::Text> text;
  // Shows the currency's icon as an inline sprite.
  Kiln::ObjectPtr<Brindle::Text> icon;
  // Optional add button (the screen connects it).
  Kiln::ObjectPtr<Brindle::Button> addButton;

  // Once: takes the wallet entry, shows its icon and amount, then activates.
  void Init();
  // Starts / stops redrawing on change events (when updateOnChange).
  void Activate();
  void Disable();
  // Writes an amount without reading the wallet.
  void SetAmount(int32_t amount, bool format);
  // The shown currency (nullptr before Init).
  Currency* GetCurrency() const { return currency; }

  void OnDestroy() override { Disable(); }

 private:
  void Redraw();
  Currency* currency = nullptr;
  int listenerId = 0;
};

}  // namespace Velmora
