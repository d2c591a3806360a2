#pragma once
// The wallet: a static registry of the authored currencies, each with its amount kept in its own save
// record ("currency:" + the type's integer value). Reads, tests, adds, subtracts and sets amounts, raises
// change events, shows a merged "coin +…" toast for coin gains, and stamps the host state record whenever
// the wallet moves so cloud snapshots know the wallet changed.
//
// Every operation except Init, ReloadFromSave, the global callbacks and UnloadStatic needs Init to have run
// (else Kiln::InvalidOperationError), and a type missing from the database is a Kiln::ArgumentError.
// Amounts are never clamped to a floor: callers test HasAmount first. A sum beyond the int32 range stops at
// the range's edge rather than wrapping. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Progression/Currency.h"
#include "UI/Services/Toast/ToastOptions.h"

namespace Velmora {

class CurrencyDatabase;

class CurrencyController {
 public:
  // A listener of every currency's change event: (currency, signed difference).
  using GlobalCallback = std::function<void(Currency& currency, int32_t difference)>;

  // Merge key of the coin-gain toast: consecutive gains fold into one toast.
  static constexpr const char* CoinGainMergeKey = "currency.coins.gain";

  // Takes the database's currencies and binds each to its save record (a new record gets defaultAmount).
  // Ignored when already initialised. Needs a loaded save.
  static void Init(const CurrencyDatabase& currenciesDatabase);
  // True after Init.
  static bool IsInitialized();
  // The database's currencies, in authored order (duplicates included).
  static const std::vector<std::shared_ptr<Currency>>& Currencies();

  // The wallet entry of a type.
  static Currency& GetCurrency(CurrencyType type);
  // Amount on hand.
  static int32_t Get(CurrencyType type);
  // True when the amount on hand is at least amount.
  static bool HasAmount(CurrencyType type, int32_t amount);
  // Adds amount (may be negative); stamps the wallet when amount is not 0, marks the save, raises the
  // change event and, for a coin gain, shows the merged toast.
  static void Add(CurrencyType type, int32_t amount);
  // Adds amount exactly as Add does (amount, wallet stamp, save marking) but leaves the change event and the
  // toast to a later NotifyIncrease: for payouts that are animated after the wallet already holds them, so
  // the coins are never lost to a scene change or a crash mid-animation. True when the amount grew.
  static bool AddWithoutNotify(CurrencyType type, int32_t amount);
  // Subtracts amount without a lower bound; stamps the wallet when amount is not 0, marks the save and
  // raises the change event with -amount.
  static void Substract(CurrencyType type, int32_t amount);
  // Sets the amount on hand; marks the save and raises the change event with 0. No wallet stamp.
  static void Set(CurrencyType type, int32_t amount);
  // Raises the change event with amount and, when showGain, amount > 0 and the currency is coins, shows
  // the coin-gain toast. For callers that changed the amount themselves (reward granting).
  static void NotifyIncrease(Currency& currency, int32_t amount, bool showGain);

  // Re-binds every currency to the record now in the save (after a snapshot was applied) and raises the
  // change event with 0. Nothing before Init or without a loaded save.
  static void ReloadFromSave();

  // Adds a listener of every currency's change; returns an id for UnsubscribeGlobalCallback.
  static int SubscribeGlobalCallback(GlobalCallback callback);
  // Removes a listener (unknown ids are ignored).
  static void UnsubscribeGlobalCallback(int id);

  // "coin +" followed by CurrencyHelper::Format(delta).
  static std::string FormatCoinGain(int64_t delta);
  // Default toast options with the coin-gain merge key.
  static const Brindle::ToastOptions& CoinToastOptions();

  // Forgets the currencies, the lookup, the global listeners and the initialised flag (in-process restart).
  static void UnloadStatic();

 private:
  static void ChangedOneCurrency(Currency& currency, int32_t difference);
  static void StampWallet(int32_t amount);
};

}  // namespace Velmora
