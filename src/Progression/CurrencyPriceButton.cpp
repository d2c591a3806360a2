/*
 * Binds a price to the button on the same object and turns an affordable press into a payment
 * followed by the Purchased event.
 */
#include "Progression/CurrencyPriceButton.h"

#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Text.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Velmora {

void CurrencyPriceButton::Init(const CurrencyAmount& newPrice) {
  price = newPrice;
  if (priceText) priceText->text = price.GetTextWithIcon();
  // Init may run again with a new price; without removing the earlier listener, one press would
  // run OnPressed twice.
  if (button && listenerId != 0) button->RemoveListener(listenerId);
  button = GetComponent<Brindle::Button>();
  if (button) listenerId = button->AddListener([this] { OnPressed(); });
}

void CurrencyPriceButton::OnPressed() {
  Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound);
  Brindle::Haptic::Play(Brindle::Haptic::HAPTIC_LIGHT);
  // An unaffordable press still gives sound and haptic feedback, but takes nothing and raises
  // nothing.
  if (!price.EnoughMoneyOnBalance()) return;
  price.SubstractFromBalance();
  Purchased.Raise();
}

}  // namespace Velmora
