#include "Progression/CurrencyInitModule.h"

#include "Engine/Log.h"
#include "Progression/CurrencyController.h"

namespace Velmora {

std::unique_ptr<CurrencyInitModule> CurrencyInitModule::FromShippedAssets() {
  auto module = std::make_unique<CurrencyInitModule>();
  auto database = std::make_shared<CurrencyDatabase>();
  std::string error;
  if (CurrencyDatabase::TryLoadShipped(*database, error)) {
    module->currenciesDatabase = std::move(database);
  } else {
    Kiln::Log::Error("[Currency Syste]: currency database cannot be loaded: " + error);
  }
  return module;
}

void CurrencyInitModule::CreateComponent(Brindle::Initializer&) { Run(); }

void CurrencyInitModule::Run() const {
  if (!currenciesDatabase) {
    Kiln::Log::Error("CurrenciesDatabase is not assigned in Project Init Settings");
    return;
  }
  CurrencyController::Init(*currenciesDatabase);
}

}  // namespace Velmora
