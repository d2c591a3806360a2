#pragma once
// The start-up module "Currencies": hands the authored currency database to the wallet. The game's
// initializer runs it after the save module, so the save is loaded. Main thread only.

#include <string>

#include "Framework/DataInitModule.h"
#include "Progression/CurrencyDatabase.h"

namespace Velmora {

class CurrencyInitModule final : public Brindle::DataInitModule<CurrencyInitModule, CurrencyDatabase> {
 public:
  static constexpr const char* Name = "Currencies";
  static constexpr const char* LoadFailure = "[Currency Syste]: currency database cannot be loaded: ";
  static constexpr const char* Missing = "CurrenciesDatabase is not assigned in Project Init Settings";
  static bool TryLoadShipped(CurrencyDatabase& database, std::string& error);
  // Initialises the wallet with the database.
  static void Hand(const CurrencyDatabase& database);
};

}  // namespace Velmora
