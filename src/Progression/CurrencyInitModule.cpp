/*
 * Connects the start-up module to the currency code by forwarding loading to CurrencyDatabase and
 * the loaded result to CurrencyController::Init.
 */
#include "Progression/CurrencyInitModule.h"

#include "Progression/CurrencyController.h"

namespace Velmora {

bool CurrencyInitModule::TryLoadShipped(CurrencyDatabase& database, std::string& error) {
  return CurrencyDatabase::TryLoadShipped(database, error);
}

void CurrencyInitModule::Hand(const CurrencyDatabase& database) { CurrencyController::Init(database); }

}  // namespace Velmora
