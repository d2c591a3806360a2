/*
 * Setters and local-time accessors of the lives state. Each setter raises requireUpdate even when
 * it stores the value already held; LivesSystem clears the mark just before it tells listeners, so
 * several sets in a row reach them as one call. The local forms are worked out on each read and
 * follow the clock's current offset.
 */
#include "Progression/LivesStatus.h"

#include "Progression/LivesDate.h"

namespace Velmora {

int64_t LivesStatus::InfiniteModeDateLocal() const { return LivesDate::ToLocalTicks(infiniteModeDate); }
int64_t LivesStatus::NewLifeDateLocal() const { return LivesDate::ToLocalTicks(newLifeDate); }

void LivesStatus::SetLives(int32_t value) { livesCount = value; requireUpdate = true; }
void LivesStatus::SetInfiniteModeState(bool value) { infiniteMode = value; requireUpdate = true; }
void LivesStatus::SetInfiniteModeDate(int64_t utcTicks) { infiniteModeDate = utcTicks; requireUpdate = true; }
void LivesStatus::SetInfiniteModeTime(int64_t ticks) { infiniteModeTime = ticks; requireUpdate = true; }
void LivesStatus::SetNewLifeTimerState(bool value) { newLifeTimerEnabled = value; requireUpdate = true; }
void LivesStatus::SetNewLifeDate(int64_t utcTicks) { newLifeDate = utcTicks; requireUpdate = true; }
void LivesStatus::SetNewLifeTime(int64_t ticks) { newLifeTime = ticks; requireUpdate = true; }

}  // namespace Velmora
