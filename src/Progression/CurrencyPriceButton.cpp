#include "Progression/CurrencyPriceButton.h"

#include "Framework/UI/Button.h"
#include "Framework/UI/Text.h"

namespace Velmora {

std::function<void()>& CurrencyPriceButton::PressFeedback() {
  static std::function<void()> feedback;
  return feedback;
}

void CurrencyPriceButton::Init(const CurrencyAmount& newPrice) {
  price = newPrice;
  if (priceText) priceText->text = price.GetTextWithIcon();
  if (button && listenerId != 0) button->RemoveListener(listenerId);
  button = GetComponent<Brindle::Button>();
  if (button) listenerId = button->AddListener([this] { OnPressed(); });
}

void CurrencyPriceButton::OnPressed() {
  if (PressFeedback()) PressFeedback()();
  if (!price.EnoughMoneyOnBalance()) return;
  price.SubstractFromBalance();
  Purchased.Raise();
}

}  // namespace Velmora
