/*
 * Forwards each balance operation to the shared wallet in CurrencyController, holding only a type
 * and an amount itself.
 */
#include "Progression/CurrencyAmount.h"

#include "Progression/CurrencyController.h"
#include "Progression/CurrencyHelper.h"

namespace Velmora {

Currency& CurrencyAmount::GetCurrency() const { return CurrencyController::GetCurrency(currencyType); }

std::string CurrencyAmount::FormattedPrice() const { return CurrencyHelper::Format(amount); }

bool CurrencyAmount::EnoughMoneyOnBalance() const { return CurrencyController::HasAmount(currencyType, amount); }

void CurrencyAmount::SubstractFromBalance() const { CurrencyController::Substract(currencyType, amount); }

void CurrencyAmount::AddToBalance() const { CurrencyController::Add(currencyType, amount); }

std::string CurrencyAmount::GetTextWithIcon() const {
  // The number skips CurrencyHelper::Format, unlike FormattedPrice, so 1500 is written as plain
  // "1500".
  return "<sprite name=" + CurrencyTypeName(currencyType) + ">" + std::to_string(amount);
}

}  // namespace Velmora
