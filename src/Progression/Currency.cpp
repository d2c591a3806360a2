/*
 * Builds a currency's save key and writes its amount, leaving change events to a separate call.
 */
#include "Progression/Currency.h"

#include <cassert>

#include "Progression/CurrencyHelper.h"

namespace Velmora {

std::string Currency::SaveName(CurrencyType type) {
  return "currency:" + std::to_string(static_cast<int32_t>(type));
}

void Currency::SetAmount(int32_t value) {
  // With NDEBUG the assert disappears, and a write without a record is ignored.
  assert(save && "Currency::SetAmount: the wallet is not initialised");
  if (save) save->amount = value;
}

std::string Currency::AmountFormatted() const { return CurrencyHelper::Format(Amount()); }

void Currency::InvokeChangeEvent(int32_t difference) { OnCurrencyChanged.Raise(*this, difference); }

}  // namespace Velmora
