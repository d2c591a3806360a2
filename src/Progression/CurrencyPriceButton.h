#pragma once
// A button that sells something for a price: shows the price with the currency's inline icon and, when
// pressed with enough money, takes the price and reports the purchase. Sits on an object with a
// Brindle::Button; the label is optional. Main thread only.

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Framework/CallbackList.h"
#include "Progression/CurrencyAmount.h"

namespace Brindle {
class Button;
class Text;
}  // namespace Brindle

namespace Velmora {

class CurrencyPriceButton : public Kiln::Component {
 public:
  // Label that shows the price.
  Kiln::ObjectPtr<Brindle::Text> priceText;
  // Raised after the price was taken.
  Brindle::CallbackList<> Purchased;

  // Sets the price, draws it and connects the button on the same object.
  void Init(const CurrencyAmount& price);
  // The press: the button sound and a light haptic pulse, then, when the wallet holds the price, take it and raise Purchased.
  void OnPressed();
  // The price set by Init.
  const CurrencyAmount& Price() const { return price; }

 private:
  CurrencyAmount price;
  int listenerId = 0;
  Kiln::ObjectPtr<Brindle::Button> button;
};

}  // namespace Velmora
