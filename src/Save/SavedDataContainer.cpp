/*
 * Flushes the live object before serialising it, so json holds its current state.
 */
#include "Save/SavedDataContainer.h"

namespace Velmora {

void SavedDataContainer::Flush() {
  if (object) object->Flush();
  if (Restored && writeJson) json = writeJson();
}

}  // namespace Velmora
