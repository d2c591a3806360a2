/*
 * Forwards count and unlock state to the bound save record, so before InitialiseSave the getters
 * give 0 and false and the setters do nothing.
 */
#include "Progression/PUSettings.h"

#include "Progression/CurrencyController.h"
#include "Progression/PUSave.h"
#include "Save/SaveController.h"

namespace Brindle {

int32_t PUSettings::Amount() const { return save ? save->Amount : 0; }

void PUSettings::SetAmount(int32_t value) {
  if (save) save->Amount = value;
}

bool PUSettings::IsUnlocked() const { return save && save->IsUnlocked; }

void PUSettings::SetIsUnlocked(bool value) {
  if (save) save->IsUnlocked = value;
}

void PUSettings::InitialiseSave() {
  save = Velmora::SaveController::GetSaveObject<PUSave>(PUSave::SaveName(type));
  // Only -1 takes the default: a player who spent down to 0 stays at 0.
  if (save && save->Amount == -1) save->Amount = defaultAmount;
}

bool PUSettings::HasEnoughCurrency() const { return Velmora::CurrencyController::HasAmount(currencyType, price); }

}  // namespace Brindle
