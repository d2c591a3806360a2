#pragma once
// The start-up module "Currencies": hands the authored currency database to the wallet. The game's
// initializer runs it after the save module, so the save is loaded. Main thread only.

#include <memory>
#include <string>

#include "Framework/InitModule.h"
#include "Progression/CurrencyDatabase.h"

namespace Velmora {

class CurrencyInitModule final : public Brindle::InitModule {
 public:
  // The module's name in the initializer's list.
  static constexpr const char* Name = "Currencies";

  // The database to hand over (nullptr: the module logs and the wallet stays uninitialised).
  std::shared_ptr<CurrencyDatabase> currenciesDatabase;

  // A module holding the shipped database; without one (and with a logged reason) when the file cannot be
  // read.
  static std::unique_ptr<CurrencyInitModule> FromShippedAssets();

  // "Currencies".
  std::string ModuleName() const override { return Name; }
  // Initialises the wallet with the database.
  void CreateComponent(Brindle::Initializer& initializer) override;
  // Initialises the wallet without an initializer (tools, tests).
  void Run() const;
};

}  // namespace Velmora
