#pragma once
// The one place where a paid or gifted reward changes the wallet. A grant is exactly-once per transaction key
// and all-or-nothing: the key is registered as processed inside the save, the wallet changes in the same
// save, and the save is written at once; when that write fails, the wallet and the key are put back.
//
// Why this order: a crash before the write leaves neither the coins nor the key on disk, so a replay of the
// transaction grants it; a crash after the write leaves both, so a replay finds the key and grants nothing.
//
// Main thread only; the synchronous write blocks the frame it runs in.

#include <cstdint>
#include <string>
#include <vector>

#include "Sdk/Commerce/RewardTable.h"

namespace Velmora::Sdk {

enum class GrantOutcome : int32_t {
  Granted = 0,           // wallet changed, key recorded, save written
  AlreadyProcessed = 1,  // the key was already recorded; nothing changed
  InvalidReward = 2,     // the key was rejected as invalid; nothing changed
  Overflow = 3,          // a currency would pass 2,147,483,647; nothing changed
  NotInitialized = 4,    // no save (or wallet, or host state record); nothing changed
  SaveFailed = 5,        // the save could not be written; everything was put back
  CapacityExceeded = 6,  // the processed-key set is full; nothing changed
};

// The outcome's name ("Granted", ...), for logs and tools.
const char* GrantOutcomeName(GrantOutcome outcome);

class RewardGrantService {
 public:
  // rewards: entries whose ids resolve in the reward table and whose amounts are positive (the parser
  // guarantees both). showCurrencyGain shows the coin-gain toast after a successful grant.
  static GrantOutcome GrantPurchase(const std::string& transactionKey, const std::vector<RewardEntry>& rewards,
                                    bool showCurrencyGain);
  static GrantOutcome GrantRedeem(const std::string& transactionKey, const std::vector<RewardEntry>& rewards,
                                  bool showCurrencyGain);
  // Adds the additional list to the local one per item (order of first appearance). False when the local list
  // is empty or a total would pass 2,147,483,647: a server reward never stands on its own.
  static bool TryMerge(const std::vector<RewardEntry>* localRewards, const std::vector<RewardEntry>* additionalRewards,
                       std::vector<RewardEntry>& merged);
  static bool TryMerge(const std::vector<RewardEntry>& localRewards, const std::vector<RewardEntry>& additionalRewards,
                       std::vector<RewardEntry>& merged) {
    return TryMerge(&localRewards, &additionalRewards, merged);
  }

 private:
  static GrantOutcome Grant(const std::string& transactionKey, const std::vector<RewardEntry>& rewards, bool purchase,
                            bool showCurrencyGain);
};

}  // namespace Velmora::Sdk
