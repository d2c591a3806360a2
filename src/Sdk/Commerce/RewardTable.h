#pragma once
// The reward vocabulary: the grantable items with their numeric ids and alias keys, and the reward entry every
// commerce piece passes around. Only currency items exist today (coins, id 1). The table is built once and
// never changes; safe to read from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Progression/CurrencyType.h"

namespace Velmora::Sdk {

enum class RewardItemKind : int32_t {
  Currency = 0,
  Consumable = 1,
  TimedEntitlement = 2,
  Pass = 3,
  Permission = 4,
  Cosmetic = 5
};

// One grantable item.
struct RewardItemDefinition {
  RewardItemDefinition(int32_t itemId, RewardItemKind kind, std::string name, std::string grantTarget,
                       bool displayable, bool isEntitlement, CurrencyType currency)
      : ItemId(itemId), Kind(kind), Name(std::move(name)), GrantTarget(std::move(grantTarget)),
        Displayable(displayable), IsEntitlement(isEntitlement), Currency(currency) {}
  const int32_t ItemId;
  const RewardItemKind Kind;
  const std::string Name;
  // Where a grant lands, e.g. "wallet:currency(Coins)".
  const std::string GrantTarget;
  const bool Displayable;
  const bool IsEntitlement;
  // The wallet currency of a Currency item.
  const CurrencyType Currency;
};

// An amount of one item. Lists of entries are the unit of granting.
struct RewardEntry {
  RewardEntry() = default;
  RewardEntry(int32_t itemId, int32_t amount) : ItemId(itemId), Amount(amount) {}
  int32_t ItemId = 0;
  int32_t Amount = 0;
  bool operator==(const RewardEntry&) const = default;
};

class RewardTable {
 public:
  // The definitions, in table order.
  static const std::vector<RewardItemDefinition>& Items();
  // The definition with that id (a linear search); false, definition nullptr, when there is none.
  static bool TryGet(int32_t itemId, const RewardItemDefinition*& definition);
  // A key made only of ASCII digits that fits int32 yields that number (whether or not such an item exists);
  // any other key is looked up among the aliases ("gold", "coin", "coins"; letter case ignored). itemId is 0
  // on failure.
  static bool TryResolveKey(std::string_view key, int32_t& itemId);
  // The icon name of a currency item (the currency's icon), or "" for an unknown id, another kind, or when
  // the wallet cannot tell.
  static std::string GetIcon(int32_t itemId);
  // The item's name, or "unknown".
  static std::string GetName(int32_t itemId);
};

}  // namespace Velmora::Sdk
