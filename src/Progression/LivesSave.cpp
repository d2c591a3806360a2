#include "Progression/LivesSave.h"

#include "Progression/LivesDate.h"
#include "Progression/LivesStatus.h"

namespace Velmora {

void LivesSave::Flush() {
  if (!attached) return;
  LivesCount = attached->LivesCount();
  InfiniteLives = attached->InfiniteMode();
  // A never-set date keeps the plain 0 of a new record.
  InfiniteLivesDateBinary = attached->InfiniteModeDate() == 0 ? 0 : LivesDate::ToBinary(attached->InfiniteModeDate());
  // A date with no life on its way is stale; the one stored (for example by a lock) stays.
  if (attached->NewLifeTimerEnabled()) NewLifeDateBinary = LivesDate::ToBinary(attached->NewLifeDate());
}

}  // namespace Velmora
