#include "Sdk/Commerce/RewardTable.h"

#include <exception>

#include "Progression/CurrencyController.h"

namespace Velmora::Sdk {

namespace {

struct Alias {
  const char* key;
  int32_t itemId;
};
// Each alias must name an id that has a row in Items; otherwise the key resolves but RewardParser
// skips the entry.
constexpr Alias Aliases[] = {{"gold", 1}, {"coin", 1}, {"coins", 1}};

// Folds ASCII letters only, independent of locale; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const std::vector<RewardItemDefinition>& RewardTable::Items() {
  // Built on the first call, which C++ guards against concurrent first use. The vector is const,
  // so pointers from TryGet stay valid.
  static const std::vector<RewardItemDefinition> items = {
      RewardItemDefinition(1, RewardItemKind::Currency, "Coins", "wallet:currency(Coins)", true, false,
                           CurrencyType::Coins),
  };
  return items;
}

bool RewardTable::TryGet(int32_t itemId, const RewardItemDefinition*& definition) {
  definition = nullptr;
  for (const RewardItemDefinition& item : Items()) {
    if (item.ItemId == itemId) {
      definition = &item;
      return true;
    }
  }
  return false;
}

bool RewardTable::TryResolveKey(std::string_view key, int32_t& itemId) {
  itemId = 0;
  if (key.empty()) return false;
  bool digitsOnly = true;
  // A sign or a decimal point makes the key non-numeric, so "-1" is tried as an alias and fails.
  for (char c : key) digitsOnly = digitsOnly && c >= '0' && c <= '9';
  if (digitsOnly) {
    int64_t value = 0;
    for (char c : key) {
      value = value * 10 + (c - '0');
      // Checked after each digit, so value cannot overflow int64 however long the key is.
      // "2147483648" fails at its last digit, while "0001" gives 1.
      if (value > INT32_MAX) return false;
    }
    itemId = static_cast<int32_t>(value);
    return true;
  }
  for (const Alias& alias : Aliases) {
    if (EqualsIgnoreCase(key, alias.key)) {
      itemId = alias.itemId;
      return true;
    }
  }
  return false;
}

std::string RewardTable::GetIcon(int32_t itemId) {
  const RewardItemDefinition* item = nullptr;
  if (!TryGet(itemId, item) || item->Kind != RewardItemKind::Currency) return "";
  try {
    if (!CurrencyController::IsInitialized()) return "";
    return CurrencyController::GetCurrency(item->Currency).icon;
  } catch (const std::exception&) {
    return "";
  }
}

std::string RewardTable::GetName(int32_t itemId) {
  const RewardItemDefinition* item = nullptr;
  return TryGet(itemId, item) ? item->Name : "unknown";
}

}  // namespace Velmora::Sdk
