#pragma once
// One currency of the wallet: its authored settings and, once the wallet is initialised, its save record.
// Amounts are plain ints and are never clamped here; callers test HasAmount before they subtract.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Framework/CallbackList.h"
#include "Progression/CurrencyType.h"
#include "Save/ISaveObject.h"

namespace Velmora {

// Display settings of a currency.
struct CurrencyData {
  // The currency panel stays visible even when the screen would hide it.
  bool displayAlways = false;
};

// Settings of the flying-coins effect of a currency.
struct CurrencyFloatingCloud {
  // Flying coins join the currency's cloud.
  bool addToCloud = true;
  // Spread of the coins around the spawn point, canvas units.
  float radius = 120.0f;
  // Template name of a special flying element (kept from the authored data; the framework cloud draws coins).
  std::string specialPrefab;
  // Names of the synthesised clips played when the coins appear and when they arrive (see SoundClips; an
  // empty or unknown name keeps the cloud's own coin sounds).
  std::string appearAudioClip;
  std::string collectAudioClip;
};

class Currency;

// Listeners of a currency's changes, each told (currency, signed difference; 0 for a set or a reload).
using CurrencyCallback = Brindle::CallbackList<Currency&, int32_t>;

class Currency {
 public:

  // The persistent amount, stored under "currency:" + the type's integer value.
  class Save final : public ISaveObject {
   public:
    // Amount on hand; -1 in a new record, meaning never set.
    int32_t amount = -1;
    // The field is the state: nothing to copy.
    void Flush() override {}
    template <class V>
    static void Fields(V& v, Save& self) {
      v("amount", self.amount);
    }
  };

  // The save name of a type's record: "currency:0" for coins.
  static std::string SaveName(CurrencyType type);

  // Key of the entry.
  CurrencyType currencyType = CurrencyType::Coins;
  // Amount of a new player.
  int32_t defaultAmount = 0;
  // Icon name (see Kiln::IconRegistry) shown by reward and price widgets.
  std::string icon = "coin";
  CurrencyData data;
  CurrencyFloatingCloud floatingCloud;
  // Listeners of this currency's changes.
  CurrencyCallback OnCurrencyChanged;

  // Amount on hand (0 before a save record is attached).
  int32_t Amount() const { return save ? save->amount : 0; }
  // Writes the amount on hand (no event, no dirty marking: the controller does those).
  void SetAmount(int32_t value);
  // CurrencyHelper::Format(Amount()).
  std::string AmountFormatted() const;
  // Raises OnCurrencyChanged(*this, difference).
  void InvokeChangeEvent(int32_t difference);
  // The attached save record (nullptr before the wallet is initialised).
  const std::shared_ptr<Save>& GetSave() const { return save; }
  // Attaches a save record.
  void SetSave(std::shared_ptr<Save> record) { save = std::move(record); }

 private:
  std::shared_ptr<Save> save;
};

}  // namespace Velmora
