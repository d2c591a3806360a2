#include "Progression/CurrencyController.h"

#include <cassert>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Framework/CallbackList.h"
#include "Framework/CurrencyCloud.h"
#include "Progression/CurrencyDatabase.h"
#include "Progression/CurrencyHelper.h"
#include "Progression/SaturatedSum.h"
#include "Progression/SoundClips.h"
#include "Save/SaveController.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/HostSdkSave.h"
#include "UI/Services/Toast/Toast.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

std::vector<std::shared_ptr<Currency>> currencies;
std::unordered_map<int32_t, size_t> currenciesLink;
bool isInitialized = false;
CurrencyCallback globalCallbacks;

// An amount of -1 counts as not yet filled in and becomes defaultAmount, so with a default of 300
// a new record starts at 300. Other amounts, 0 included, are kept. A null record is returned as it
// is.
std::shared_ptr<Currency::Save> FetchSave(const Currency& currency) {
  auto save = SaveController::GetSaveObject<Currency::Save>(Currency::SaveName(currency.currencyType));
  if (save && save->amount == -1) save->amount = currency.defaultAmount;
  return save;
}

// The flying-coins cloud of a currency is keyed by the type's name and takes its spread and sounds from
// the authored settings (an unknown sound name keeps the cloud's own coin sounds).
void RegisterCloud(const Currency& currency) {
  Brindle::CurrencyCloudSettings settings;
  settings.radius = currency.floatingCloud.radius;
  settings.appearClip = SoundClips::Find(currency.floatingCloud.appearAudioClip);
  settings.collectClip = SoundClips::Find(currency.floatingCloud.collectAudioClip);
  Brindle::CurrencyCloud::RegisterCurrency(CurrencyTypeName(currency.currencyType), settings);
}

// Get, HasAmount, Add, Substract and Set reach this check through GetCurrency, so their errors
// name that operation.
void RequireInit(const char* operation) {
  if (!isInitialized) {
    throw Kiln::InvalidOperationError(std::string("CurrencyController.") + operation +
                                      ": the wallet is not initialised");
  }
}

}  // namespace

void CurrencyController::Init(const CurrencyDatabase& currenciesDatabase) {
  if (isInitialized) return;
  // Copies the shared pointers, not the currencies, so the wallet and the database work on the
  // same entries.
  currencies = currenciesDatabase.currencies;
  currenciesLink.clear();
  for (size_t j = 0; j < currencies.size(); ++j) {
    Currency& currency = *currencies[j];
    int32_t key = static_cast<int32_t>(currency.currencyType);
    // The first entry of a type wins: with Coins at indices 0 and 1, the lookup keeps 0 and only
    // that entry registers a cloud.
    if (currenciesLink.contains(key)) {
      Kiln::Log::Error("[Currency Syste]: Currency with type " + CurrencyTypeName(currency.currencyType) +
                       " added to database twice!");
    } else {
      currenciesLink[key] = j;
      RegisterCloud(currency);
    }
    currency.SetSave(FetchSave(currency));
    // The wallet-wide listeners hear every currency, the unreachable duplicate included.
    currency.OnCurrencyChanged.Add(&CurrencyController::ChangedOneCurrency);
  }
  // Set last, so GetCurrency keeps throwing until the entries have their records.
  isInitialized = true;
}

bool CurrencyController::IsInitialized() { return isInitialized; }

// Has no initialisation check: before Init and after UnloadStatic the list is simply empty.
const std::vector<std::shared_ptr<Currency>>& CurrencyController::Currencies() { return currencies; }

Currency& CurrencyController::GetCurrency(CurrencyType type) {
  RequireInit("GetCurrency");
  auto found = currenciesLink.find(static_cast<int32_t>(type));
  if (found == currenciesLink.end()) {
    throw Kiln::ArgumentError("Currency with type " + CurrencyTypeName(type) + " is not in the database");
  }
  return *currencies[found->second];
}

int32_t CurrencyController::Get(CurrencyType type) { return GetCurrency(type).Amount(); }

bool CurrencyController::HasAmount(CurrencyType type, int32_t amount) { return Get(type) >= amount; }

void CurrencyController::Add(CurrencyType type, int32_t amount) {
  bool grew = AddWithoutNotify(type, amount);
  // The event carries the requested amount even when the sum hit the int32 limit. At 2147483647,
  // adding 50 changes nothing, so grew is false and no toast appears, but listeners still receive
  // 50.
  NotifyIncrease(GetCurrency(type), amount, grew);
}

bool CurrencyController::AddWithoutNotify(CurrencyType type, int32_t amount) {
  Currency& currency = GetCurrency(type);
  int32_t old = currency.Amount();
  currency.SetAmount(SaturatedSum(old, amount));
  StampWallet(amount);
  SaveController::MarkAsSaveIsRequired();
  return currency.Amount() > old;
}

void CurrencyController::Substract(CurrencyType type, int32_t amount) {
  Currency& currency = GetCurrency(type);
  // Uses the same saturating sum with the amount widened to 64 bits before it is negated. No floor
  // is applied: 30 minus 50 leaves -20.
  currency.SetAmount(SaturatedSum(currency.Amount(), -static_cast<int64_t>(amount)));
  StampWallet(amount);
  SaveController::MarkAsSaveIsRequired();
  currency.InvokeChangeEvent(-amount);
}

void CurrencyController::Set(CurrencyType type, int32_t amount) {
  Currency& currency = GetCurrency(type);
  currency.SetAmount(amount);
  SaveController::MarkAsSaveIsRequired();
  currency.InvokeChangeEvent(0);
}

void CurrencyController::NotifyIncrease(Currency& currency, int32_t amount, bool showGain) {
  currency.InvokeChangeEvent(amount);
  if (showGain && amount > 0 && currency.currencyType == CurrencyType::Coins) {
    Brindle::Toast::ShowAmount(amount, &CurrencyController::FormatCoinGain, CoinToastOptions());
  }
}

// Only the records are exchanged. The Currency objects stay, so references to them and their
// listeners remain valid.
void CurrencyController::ReloadFromSave() {
  if (!isInitialized || currencies.empty() || !SaveController::HasSave()) return;
  for (const auto& currency : currencies) {
    currency->SetSave(FetchSave(*currency));
    currency->InvokeChangeEvent(0);
  }
}

int CurrencyController::SubscribeGlobalCallback(GlobalCallback callback) {
  return globalCallbacks.Add(std::move(callback));
}

void CurrencyController::UnsubscribeGlobalCallback(int id) { globalCallbacks.Remove(id); }

std::string CurrencyController::FormatCoinGain(int64_t delta) { return "coin +" + CurrencyHelper::Format(delta); }

const Brindle::ToastOptions& CurrencyController::CoinToastOptions() {
  // Built on the first call and shared by later ones, so every coin toast carries the same merge
  // key.
  static const Brindle::ToastOptions options = [] {
    Brindle::ToastOptions made;
    made.MergeKey = CoinGainMergeKey;
    return made;
  }();
  return options;
}

void CurrencyController::UnloadStatic() {
  // The entries can outlive this list through other owners such as the database. If they kept
  // their listeners, a second Init on them would add ChangedOneCurrency again and global listeners
  // would hear each change twice.
  for (const auto& currency : currencies) currency->OnCurrencyChanged.Clear();
  currencies.clear();
  currenciesLink.clear();
  globalCallbacks.Clear();
  isInitialized = false;
}

void CurrencyController::ChangedOneCurrency(Currency& currency, int32_t difference) {
  globalCallbacks.Raise(currency, difference);
}

// Only whether amount is zero matters here, not its sign: Add and Substract both pass the amount
// they were given.
void CurrencyController::StampWallet(int32_t amount) {
  // Inside a snapshot projection the wallet is being restored, not moved by the player.
  if (amount == 0 || SaveController::IsDirtyMarkingSuppressed()) return;
  if (auto state = Sdk::HostSaveStore::State()) state->TouchWallet();
}

KILN_STATIC_RESET("CurrencyController", Kiln::ResetScope::Session, &CurrencyController::UnloadStatic,
                  [] { return Kiln::ResetStateText(CurrencyController::IsInitialized(), CurrencyController::Currencies().size()); })

}  // namespace Velmora
