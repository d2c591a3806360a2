#pragma once
// The start-up module "Currencies": hands the authored currency database to the wallet. The game's
// initialiser runs it after the save module, so the save is loaded. Main thread only.

#include <memory>
#include <string>

#include "Progression/CurrencyDatabase.h"

namespace Velmora {

class CurrencyInitModule {
 public:
  // The module's name in the initialiser's list.
  static constexpr const char* ModuleName = "Currencies";

  // The database to hand over (nullptr: the module logs and the wallet stays uninitialised).
  std::shared_ptr<CurrencyDatabase> currenciesDatabase;

  // A module holding the shipped database; the database stays empty (and a reason is logged) when the
  // file cannot be read.
  static CurrencyInitModule FromShippedAssets();
  // Initialises the wallet with the database.
  void CreateComponent() const;
};

}  // namespace Velmora
