#include "Progression/CurrencyReward.h"

#include <memory>

#include "Framework/CurrencyCloud.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Progression/Currency.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyHelper.h"

namespace Velmora {
namespace {

std::string FillPattern(const std::string& pattern, const std::string& value) {
  std::string text = pattern.empty() ? std::string("{0}") : pattern;
  for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + value.size())) {
    text.replace(at, 3, value);
  }
  return text;
}

}  // namespace

void CurrencyReward::Init() {
  for (Entry& entry : currencies) {
    if (entry.currencyImage) {
      entry.currencyImage->text = "<sprite name=" + CurrencyController::GetCurrency(entry.currencyType).icon + ">";
    }
    if (entry.amountText) {
      std::string amount = entry.formatTheNumber ? CurrencyHelper::Format(entry.amount) : std::to_string(entry.amount);
      entry.amountText->text = FillPattern(entry.textFormating, amount);
    }
  }
}

void CurrencyReward::ApplyReward() {
  if (!spawnCurrencyCloud) {
    AddAll();
    return;
  }
  // The wallet takes the coins now (stamped and marked for the next save); the flight only shows them
  // arriving, and its end raises the change events and the coin toast. A flight cut short by a scene load,
  // a restart or a crash can therefore never lose the payout.
  struct Pending {
    std::weak_ptr<Currency> currency;
    int32_t amount;
    bool grew;
  };
  std::vector<Pending> pending;
  for (const Entry& entry : currencies) {
    bool grew = CurrencyController::AddWithoutNotify(entry.currencyType, entry.amount);
    pending.push_back({LiveCurrency(entry.currencyType), entry.amount, grew});
  }
  auto notify = [pending] {
    for (const Pending& item : pending) {
      std::shared_ptr<Currency> currency = item.currency.lock();
      // After an in-process restart the wallet is another one: nothing is left to tell.
      if (currency && CurrencyController::IsInitialized() && LiveCurrency(currency->currencyType) == currency) {
        CurrencyController::NotifyIncrease(*currency, item.amount, item.grew);
      }
    }
  };
  Brindle::RectTransform* from = currencyCloudSpawnPoint.Get();
  Brindle::RectTransform* to = currencyCloudTargetPoint.Get();
  if (from == nullptr || to == nullptr) {
    notify();
    return;
  }
  Brindle::CurrencyCloud::SpawnCurrency(CurrencyTypeName(currencyCloudType), *from, *to, cloudElementsAmount, notify);
}

std::shared_ptr<Currency> CurrencyReward::LiveCurrency(CurrencyType type) {
  Currency* entry = &CurrencyController::GetCurrency(type);
  for (const auto& currency : CurrencyController::Currencies()) {
    if (currency.get() == entry) return currency;
  }
  return nullptr;
}

void CurrencyReward::AddAll() {
  for (const Entry& entry : currencies) CurrencyController::Add(entry.currencyType, entry.amount);
}

}  // namespace Velmora
