#pragma once
// The authored list of currencies, read from "progression/currencies.json":
//   {"currencies":[{"currencyType":"Coins","defaultAmount":300,"icon":"coin",
//                   "data":{"displayAlways":true},"floatingCloud":{"addToCloud":true,"radius":120}}]}
// The wallet shares the entries (CurrencyController::Init takes them). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Progression/Currency.h"
#include "Base/MiniJson.h"

namespace Velmora {

class CurrencyDatabase {
 public:
  // File name of the shipped database inside the progression assets.
  static constexpr const char* AssetFileName = "currencies.json";

  // The currencies in authored order.
  std::vector<std::shared_ptr<Currency>> currencies;

  // Reads a database from its JSON form; false with a readable reason (nothing is returned half-read).
  static bool TryParse(const Velmora::Sdk::JsonValue& root, CurrencyDatabase& database, std::string& error);
  // Reads the shipped database file.
  static bool TryLoadShipped(CurrencyDatabase& database, std::string& error);
};

}  // namespace Velmora
