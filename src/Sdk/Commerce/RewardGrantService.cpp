#include "Sdk/Commerce/RewardGrantService.h"

#include <exception>
#include <utility>

#include "Engine/Log.h"
#include "Progression/CurrencyController.h"
#include "Save/SaveController.h"
#include "Sdk/Host/HostSaveStore.h"

namespace Velmora::Sdk {

namespace {

// Largest int32. Sums are kept in int64, so a total can pass this limit and be caught before it is
// narrowed.
constexpr int64_t MaxAmount = 2147483647;

using Deltas = std::vector<std::pair<Currency*, int64_t>>;

// Called only when the key was not added. A result without a case of its own ends as
// NotInitialized.
GrantOutcome FromRegistration(RegisterKeyResult result) {
  switch (result) {
    case RegisterKeyResult::Duplicate: return GrantOutcome::AlreadyProcessed;
    case RegisterKeyResult::CapacityExceeded: return GrantOutcome::CapacityExceeded;
    case RegisterKeyResult::InvalidKey: return GrantOutcome::InvalidReward;
    default: return GrantOutcome::NotInitialized;
  }
}

}  // namespace

const char* GrantOutcomeName(GrantOutcome outcome) {
  switch (outcome) {
    case GrantOutcome::Granted: return "Granted";
    case GrantOutcome::AlreadyProcessed: return "AlreadyProcessed";
    case GrantOutcome::InvalidReward: return "InvalidReward";
    case GrantOutcome::Overflow: return "Overflow";
    case GrantOutcome::NotInitialized: return "NotInitialized";
    case GrantOutcome::SaveFailed: return "SaveFailed";
    case GrantOutcome::CapacityExceeded: return "CapacityExceeded";
  }
  return "Unknown";
}

GrantOutcome RewardGrantService::GrantPurchase(const std::string& transactionKey,
                                               const std::vector<RewardEntry>& rewards, bool showCurrencyGain) {
  return Grant(transactionKey, rewards, true, showCurrencyGain);
}

GrantOutcome RewardGrantService::GrantRedeem(const std::string& transactionKey, const std::vector<RewardEntry>& rewards,
                                             bool showCurrencyGain) {
  return Grant(transactionKey, rewards, false, showCurrencyGain);
}

GrantOutcome RewardGrantService::Grant(const std::string& transactionKey, const std::vector<RewardEntry>& rewards,
                                       bool purchase, bool showCurrencyGain) {
  if (!SaveController::HasSave() || !CurrencyController::IsInitialized()) return GrantOutcome::NotInitialized;

  // Totals per currency first, so a reward split into several entries is checked as a whole before anything
  // changes.
  Deltas deltas;
  for (const RewardEntry& entry : rewards) {
    const RewardItemDefinition* item = nullptr;
    if (!RewardTable::TryGet(entry.ItemId, item) || item->Kind != RewardItemKind::Currency) return GrantOutcome::InvalidReward;
    Currency* currency = nullptr;
    try {
      currency = &CurrencyController::GetCurrency(item->Currency);
    } catch (const std::exception&) {
      return GrantOutcome::NotInitialized;
    }
    auto found = deltas.begin();
    while (found != deltas.end() && found->first != currency) ++found;
    if (found == deltas.end()) found = deltas.insert(deltas.end(), {currency, 0});
    found->second += entry.Amount;
    if (found->second + currency->Amount() > MaxAmount) return GrantOutcome::Overflow;
  }

  const KeyRegistration registration =
      purchase ? HostSaveStore::RegisterPurchase(transactionKey) : HostSaveStore::RegisterRedeem(transactionKey);
  if (!registration.Added()) return FromRegistration(registration.Result);

  for (auto& [currency, total] : deltas) currency->SetAmount(static_cast<int32_t>(currency->Amount() + total));

  std::string error;
  if (HostSaveStore::Commit(error)) {
    for (auto& [currency, total] : deltas) {
      CurrencyController::NotifyIncrease(*currency, static_cast<int32_t>(total), showCurrencyGain);
    }
    return GrantOutcome::Granted;
  }

  for (auto& [currency, total] : deltas) currency->SetAmount(static_cast<int32_t>(currency->Amount() - total));
  if (purchase) HostSaveStore::RollbackPurchase(transactionKey, registration.PreviousWalletUpdatedAt);
  else HostSaveStore::RollbackRedeem(transactionKey, registration.PreviousWalletUpdatedAt);
  Kiln::Log::Error("[Velmora][SDK] reward commit failed: " + error);
  return GrantOutcome::SaveFailed;
}

// Sums both lists in int64 and fills merged only at the end, so it stays empty on every failure.
// Local 500 and additional 50 of item 1 give one entry of 550; a null or empty additional list
// leaves the local totals as they are.
bool RewardGrantService::TryMerge(const std::vector<RewardEntry>* localRewards,
                                  const std::vector<RewardEntry>* additionalRewards, std::vector<RewardEntry>& merged) {
  merged.clear();
  if (localRewards == nullptr || localRewards->empty()) return false;
  std::vector<std::pair<int32_t, int64_t>> totals;
  auto accumulate = [&totals](const std::vector<RewardEntry>& list) {
    for (const RewardEntry& entry : list) {
      auto found = totals.begin();
      while (found != totals.end() && found->first != entry.ItemId) ++found;
      if (found == totals.end()) found = totals.insert(totals.end(), {entry.ItemId, 0});
      found->second += entry.Amount;
      // Checked after each entry, which also keeps the narrowing cast below within range.
      if (found->second > MaxAmount) return false;
    }
    return true;
  };
  if (!accumulate(*localRewards)) return false;
  if (additionalRewards != nullptr && !accumulate(*additionalRewards)) return false;
  for (const auto& [itemId, total] : totals) merged.emplace_back(itemId, static_cast<int32_t>(total));
  return !merged.empty();
}

}  // namespace Velmora::Sdk
