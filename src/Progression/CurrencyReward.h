#pragma once
// A reward piece that pays currency: at once, or with the flying-coins effect (Brindle::CurrencyCloud, keyed
// by the currency type's name). With the effect the wallet is credited when the reward is applied and the
// screens are told when the coins land, so no scene change or crash during the flight can lose the payout.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Object.h"
#include "Progression/CurrencyType.h"
#include "Progression/Reward.h"

namespace Brindle {
class RectTransform;
class Text;
}  // namespace Brindle

namespace Velmora {

class Currency;

class CurrencyReward : public Reward {
 public:
  // One paid currency and its optional labels.
  struct Entry {
    CurrencyType currencyType = CurrencyType::Coins;
    int32_t amount = 0;
    // Shows the currency's icon (an inline sprite), when set.
    Kiln::ObjectPtr<Brindle::Text> currencyImage;
    // Shows the amount, when set.
    Kiln::ObjectPtr<Brindle::Text> amountText;
    // Pattern of the amount label; "{0}" is the amount. Empty means "{0}".
    std::string textFormating = "x{0}";
    // Abbreviate the amount (1.5K) instead of writing the plain integer.
    bool formatTheNumber = false;
  };

  std::vector<Entry> currencies;
  // Pay with the flying-coins effect.
  bool spawnCurrencyCloud = false;
  // Whose coins fly.
  CurrencyType currencyCloudType = CurrencyType::Coins;
  // Number of flying coins.
  int cloudElementsAmount = 10;
  // Start and end of the flight.
  Kiln::ObjectPtr<Brindle::RectTransform> currencyCloudSpawnPoint;
  Kiln::ObjectPtr<Brindle::RectTransform> currencyCloudTargetPoint;

  // Writes every entry's icon and amount label.
  void Init() override;
  // Adds every entry to the wallet. With the flying-coins effect the wallet holds the coins at once and the
  // change events and the coin toast follow when the coins land (or at once when there is nowhere to fly).
  void ApplyReward() override;

 private:
  void AddAll();
  static std::shared_ptr<Currency> LiveCurrency(CurrencyType type);
};

}  // namespace Velmora
