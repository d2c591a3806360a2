#include "UI/Screens/CurrencyUIPanelSimple.h"

#include <string>

#include "Framework/UI/Text.h"
#include "Progression/Currency.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyHelper.h"

namespace Velmora {

void CurrencyUIPanelSimple::Init() {
  // The entry is taken once; a later Init changes nothing, even if currencyType has changed.
  if (currency != nullptr) return;
  currency = &CurrencyController::GetCurrency(currencyType);
  if (icon) icon->text = "<sprite name=" + currency->icon + ">";
  Redraw();
  Activate();
}

void CurrencyUIPanelSimple::Activate() {
  if (currency == nullptr) return;
  // The wallet may have moved while the panel was not listening (the in-game panel sleeps through the
  // completion page's payout): show what it holds now.
  Redraw();
  if (!updateOnChange || listenerId != 0) return;
  listenerId = currency->OnCurrencyChanged.Add([this](Currency&, int32_t) { Redraw(); });
}

void CurrencyUIPanelSimple::Disable() {
  // The wallet may already be unloaded (its listeners cleared) during an in-process restart.
  if (currency != nullptr && listenerId != 0 && CurrencyController::IsInitialized()) {
    currency->OnCurrencyChanged.Remove(listenerId);
  }
  listenerId = 0;
}

void CurrencyUIPanelSimple::SetAmount(int32_t amount, bool format) {
  if (text) text->text = format ? CurrencyHelper::Format(amount) : std::to_string(amount);
}

void CurrencyUIPanelSimple::Redraw() {
  if (currency != nullptr) SetAmount(currency->Amount(), useFormattedAmount);
}

}  // namespace Velmora
