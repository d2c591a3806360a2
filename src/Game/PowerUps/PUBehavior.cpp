/*
 * Keeps a power-up's busy and selected flags and marks its button for redrawing on every write,
 * even when the value stays the same.
 */
#include "Game/PowerUps/PUBehavior.h"

#include "Progression/PUSettings.h"

namespace Brindle {

void PUBehavior::SetIsBusy(bool value) {
  isBusy = value;
  isDirty = true;
}

void PUBehavior::SetIsSelected(bool value) {
  isSelected = value;
  isDirty = true;
  SelectStateChanged.Raise(value);
}

void PUBehavior::OnSelected() { SetIsSelected(true); }

void PUBehavior::OnDeselected() { SetIsSelected(false); }

std::string PUBehavior::GetFloatingMessage() { return settings ? settings->floatingMessage : std::string(); }

}  // namespace Brindle
