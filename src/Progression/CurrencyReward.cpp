#include "Progression/CurrencyReward.h"

#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Progression/Currency.h"
#include "Progression/CurrencyCloudFlight.h"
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
  // The entries are copied so the payment still happens when this piece is gone before the coins land.
  std::vector<std::pair<CurrencyType, int32_t>> pay;
  for (const Entry& entry : currencies) pay.emplace_back(entry.currencyType, entry.amount);
  CurrencyCloudFlight::Fly(currencyCloudType, cloudElementsAmount, currencyCloudSpawnPoint.Get(),
                           currencyCloudTargetPoint.Get(), [pay] {
                             for (const auto& [type, amount] : pay) CurrencyController::Add(type, amount);
                           });
}

void CurrencyReward::AddAll() {
  for (const Entry& entry : currencies) CurrencyController::Add(entry.currencyType, entry.amount);
}

}  // namespace Velmora
