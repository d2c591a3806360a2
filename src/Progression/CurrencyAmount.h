#pragma once
// A price or a payout in one currency, used by screens and power-ups. Needs the wallet to be initialised
// for everything but FormattedPrice. Main thread only.

#include <cstdint>
#include <string>

#include "Progression/CurrencyType.h"

namespace Velmora {

class Currency;

struct CurrencyAmount {
  CurrencyType currencyType = CurrencyType::Coins;
  int32_t amount = 0;

  // The wallet entry of the currency.
  Currency& GetCurrency() const;
  // CurrencyHelper::Format(amount).
  std::string FormattedPrice() const;
  // The wallet holds at least amount.
  bool EnoughMoneyOnBalance() const;
  // Takes amount from the wallet (no lower bound: test EnoughMoneyOnBalance first).
  void SubstractFromBalance() const;
  // Adds amount to the wallet.
  void AddToBalance() const;
  // "<sprite name=Coins>120": the amount with the currency's inline icon for rich-text labels.
  std::string GetTextWithIcon() const;
};

}  // namespace Velmora
