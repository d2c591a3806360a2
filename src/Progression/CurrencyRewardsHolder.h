#pragma once
// A screen object that sells its reward pieces (the Reward components on it and below it) for currency
// through a price button, once or repeatedly. Whether it was bought is kept in the save record
// "CurrencyProduct_" + rewardID. Set the fields, then call Setup (the screen that builds it does so once the
// pieces exist). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Progression/CurrencyAmount.h"
#include "Save/SimpleSave.h"

namespace Velmora {

class CurrencyPriceButton;
class Reward;

class CurrencyRewardsHolder : public Kiln::Component {
 public:
  // Prefix of the bought flag's save name.
  static constexpr const char* SavePrefix = "CurrencyProduct_";

  std::string rewardID;
  Kiln::ObjectPtr<CurrencyPriceButton> currencyButton;
  CurrencyAmount price;
  bool disableAfterPurchase = false;

  // Initialises the pieces, reads the bought flag, hides the holder when it is spent, or connects the
  // price button. Needs the wallet and a loaded save.
  void Setup();
  // Applies every piece, stores bought = true, hides when disableAfterPurchase and marks the save.
  void OnPurchased();
  // The bought flag's record (nullptr before Setup).
  const std::shared_ptr<SimpleBoolSave>& BoughtSave() const { return save; }

 private:
  std::vector<Reward*> rewards;
  std::shared_ptr<SimpleBoolSave> save;
  int purchasedListenerId = 0;
};

}  // namespace Velmora
