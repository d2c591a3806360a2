// The new-life routine chains each next life from the previous due date rather than from "now": while the
// app sits in the background game time stands still, and when it comes back every life that came due in the
// meantime arrives at once, the same rule the offline refill at start-up applies.
#include "Progression/LivesSystem.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "Engine/Clock.h"
#include "Engine/Log.h"
#include "Engine/Routine.h"
#include "Progression/LivesData.h"
#include "Progression/LivesDate.h"
#include "Progression/LivesSave.h"
#include "Progression/LivesStatus.h"
#include "Save/SaveController.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

// Bound together with status by Init and dropped together by UnloadStatic, so outside Init a
// non-null save means a non-null status; LockLife relies on this.
std::shared_ptr<LivesSave> save;
std::shared_ptr<LivesStatus> status;
int32_t maxLivesCount = 0;
// In ticks. Init keeps it at one second or more, because the offline refill divides by it.
int64_t oneLifeSpan = 0;
Kiln::RoutineHandle infiniteRoutine;
Kiln::RoutineHandle newLifeRoutine;
Brindle::CallbackList<LivesStatus&> statusChanged;

int64_t Now() { return LivesDate::UtcNowTicks(); }

// Attaching the status lets the record's flush copy the live values. A new record, marked by -1,
// starts with full lives, so maxLivesCount must be set before the first call.
std::shared_ptr<LivesSave> FetchSave() {
  auto record = SaveController::GetSaveObject<LivesSave>(LivesSave::SaveName);
  if (!record) return nullptr;
  record->AttachStatus(status);
  if (record->LivesCount == -1) {
    record->LivesCount = maxLivesCount;
    record->LifeLocked = false;
  }
  return record;
}

void MarkSave() { SaveController::MarkAsSaveIsRequired(); }

// Raises StatusChanged when something changed since listeners were last told.
void TellListeners() {
  if (!status || !status->RequireUpdate()) return;
  status->MarkAsUpdated();
  statusChanged.Raise(*status);
}

// Needs NewLifeDate set before it starts. With 2 of 5 lives, a span of 1800 s and a wake-up 4000 s
// after the due date, three passes run without waiting (due at 0, 1800 and 3600 s) and the count
// reaches 5.
Kiln::Routine NewLifeLoop() {
  while (status && status->LivesCount() < maxLivesCount) {
    status->SetNewLifeTime(status->NewLifeDate() - Now());
    if (Now() < status->NewLifeDate()) {
      TellListeners();
      MarkSave();
      co_await Kiln::WaitSeconds(LivesSystem::RoutineStepSeconds);
      continue;
    }
    status->SetLives(status->LivesCount() + 1);
    if (status->LivesCount() >= maxLivesCount) break;
    status->SetNewLifeDate(status->NewLifeDate() + oneLifeSpan);
    TellListeners();
  }
  // UnloadStatic may have dropped the status during a wait, so it is tested again before use.
  if (!status) co_return;
  status->SetNewLifeTimerState(false);
  TellListeners();
  MarkSave();
  newLifeRoutine.Reset();
}

// Reads the end date afresh on each pass, which lets ReloadFromSave move the end of a running
// period without a restart.
Kiln::Routine InfiniteLoop() {
  while (status && Now() < status->InfiniteModeDate()) {
    status->SetInfiniteModeTime(status->InfiniteModeDate() - Now());
    TellListeners();
    MarkSave();
    co_await Kiln::WaitSeconds(LivesSystem::RoutineStepSeconds);
  }
  if (!status) co_return;
  status->SetInfiniteModeState(false);
  status->SetInfiniteModeTime(0);
  // A period that runs out leaves full lives behind; a count already above the maximum, from
  // rewards, is kept.
  if (status->LivesCount() < maxLivesCount) status->SetLives(maxLivesCount);
  TellListeners();
  MarkSave();
  infiniteRoutine.Reset();
}

}  // namespace

void LivesSystem::Init(const LivesData& livesData) {
  if (status) return;
  assert(livesData.oneLifeRestorationDuration > 0 && "LivesSystem::Init: the restoration duration must be positive");
  maxLivesCount = livesData.maxLivesCount;
  oneLifeSpan = static_cast<int64_t>(std::max(livesData.oneLifeRestorationDuration, 1)) * Kiln::TicksPerSecond;
  status = std::make_shared<LivesStatus>();
  save = FetchSave();
  if (!save) {
    status.reset();
    return;
  }
  int64_t now = Now();
  int64_t infiniteEnd = LivesDate::FromBinary(save->InfiniteLivesDateBinary);
  // A life still locked means the game was closed during a level: that life is spent now, as a quit would
  // spend it, so not while an infinite period is still running.
  if (save->LifeLocked) {
    if (!(save->InfiniteLives && infiniteEnd > now)) save->LivesCount = std::max(save->LivesCount - 1, 0);
    save->LifeLocked = false;
    MarkSave();
  }
  status->SetLives(save->LivesCount);

  if (save->InfiniteLives && infiniteEnd > now) {
    EnableInfiniteMode(static_cast<double>(infiniteEnd - now) / Kiln::TicksPerSecond);
  } else {
    status->SetInfiniteModeState(false);
  }

  if (!status->InfiniteMode() && status->LivesCount() < maxLivesCount) {
    int64_t due = LivesDate::FromBinary(save->NewLifeDateBinary);
    int64_t elapsed = now - due;
    if (elapsed < 0) {
      status->SetNewLifeDate(due);
    } else {
      MarkSave();
      status->SetLives(std::min(status->LivesCount() + 1, maxLivesCount));
      if (status->LivesCount() >= maxLivesCount) {
        UpdateStatus();
        return;
      }
      int64_t spans = std::max<int64_t>(elapsed / oneLifeSpan, 0);
      if (spans > 0) {
        int64_t refilled = std::min<int64_t>(status->LivesCount() + spans, maxLivesCount);
        status->SetLives(static_cast<int32_t>(refilled));
        if (status->LivesCount() >= maxLivesCount) {
          UpdateStatus();
          return;
        }
      }
      // The part of a span already elapsed counts toward the next life.
      status->SetNewLifeDate(now + (oneLifeSpan - elapsed % oneLifeSpan));
    }
    status->SetNewLifeTimerState(true);
    StartNewLifeRoutine();
  }
  UpdateStatus();
}

bool LivesSystem::IsInitialized() { return status != nullptr; }

void LivesSystem::ReloadFromSave() {
  if (!status || !SaveController::HasSave()) return;
  auto reloaded = FetchSave();
  if (!reloaded) return;
  save = reloaded;
  status->SetLives(std::clamp(save->LivesCount, 0, maxLivesCount));
  int64_t now = Now();
  int64_t infiniteEnd = LivesDate::FromBinary(save->InfiniteLivesDateBinary);
  if (save->InfiniteLives && infiniteEnd > now) {
    // The date goes in before the routine starts, since InfiniteLoop compares the clock with it
    // and would end the period on an old one.
    status->SetInfiniteModeDate(infiniteEnd);
    status->SetInfiniteModeState(true);
    status->SetInfiniteModeTime(infiniteEnd - now);
    // The restored period needs its countdown; a running one simply follows the new date.
    if (!infiniteRoutine.IsRunning()) StartInfiniteRoutine();
  } else {
    status->SetInfiniteModeState(false);
    // A period of the replaced save must not end later and refill lives the restored save never had.
    Kiln::Routines::Stop(infiniteRoutine);
    infiniteRoutine.Reset();
  }
  // Without this a restored count below the maximum would never refill until the next start-up.
  UpdateNewLife();
}

// The routines are stopped before their handles are reset, because Stop needs the handle. The
// record is detached because the save may still hold it; a later flush then leaves its fields as
// they are.
void LivesSystem::UnloadStatic() {
  Kiln::Routines::Stop(infiniteRoutine);
  Kiln::Routines::Stop(newLifeRoutine);
  infiniteRoutine.Reset();
  newLifeRoutine.Reset();
  statusChanged.Clear();
  if (save) save->AttachStatus(nullptr);
  save.reset();
  status.reset();
  maxLivesCount = 0;
  oneLifeSpan = 0;
}

int32_t LivesSystem::Lives() { return status ? status->LivesCount() : 0; }
int32_t LivesSystem::MaxLivesCount() { return maxLivesCount; }
bool LivesSystem::InfiniteMode() { return status && status->InfiniteMode(); }
// Also true before Init, when both sides are 0.
bool LivesSystem::IsFull() { return Lives() >= maxLivesCount; }
int64_t LivesSystem::OneLifeSpan() { return oneLifeSpan; }
const std::shared_ptr<LivesStatus>& LivesSystem::Status() { return status; }
bool LivesSystem::IsLifeLocked() { return save && save->LifeLocked; }

void LivesSystem::LockLife() {
  if (!save) return;
  // With the timer on, the flush writes the live due date over this field, so it is set only when
  // no life is on its way. A second lock keeps the date of the first.
  if (!save->LifeLocked && !status->NewLifeTimerEnabled()) {
    // A life spent at the next start-up then comes back one span after this level began.
    save->NewLifeDateBinary = LivesDate::ToBinary(Now() + oneLifeSpan);
  }
  save->LifeLocked = true;
  MarkSave();
}

// The lock is cleared first, whatever happens to the life. In infinite mode TakeLife returns
// early, so even with decrease the level costs nothing.
void LivesSystem::UnlockLife(bool decrease) {
  if (!save || !save->LifeLocked) return;
  save->LifeLocked = false;
  MarkSave();
  if (decrease) TakeLife(1);
}

// Only a count below the maximum starts the timer: 7 of 5 lives minus 1 gives 6, and no new life
// is scheduled.
void LivesSystem::TakeLife(int32_t amount) {
  if (!status || status->InfiniteMode()) return;
  status->SetLives(std::max(status->LivesCount() - amount, 0));
  MarkSave();
  UpdateNewLife();
}

// With 4 of 5 lives, adding 3 gives 7 with overrideMax and 5 without. Infinite mode does not block
// it.
void LivesSystem::AddLife(int32_t amount, bool overrideMax) {
  if (!status) return;
  int32_t lives = status->LivesCount() + amount;
  status->SetLives(overrideMax ? lives : std::min(lives, maxLivesCount));
  MarkSave();
  UpdateNewLife();
}

// A call during a running period is dropped rather than added to the time left. The end date must
// be stored before StartInfiniteRoutine, as InfiniteLoop measures against it.
void LivesSystem::EnableInfiniteMode(double seconds) {
  if (!status || status->InfiniteMode()) return;
  int64_t duration = static_cast<int64_t>(seconds * Kiln::TicksPerSecond);
  status->SetInfiniteModeTime(duration);
  status->SetInfiniteModeState(true);
  status->SetInfiniteModeDate(Now() + duration);
  status->SetNewLifeTimerState(false);
  MarkSave();
  StartInfiniteRoutine();
  UpdateStatus();
}

// Stopping the routine skips the ending of InfiniteLoop, so lives are not topped up here;
// UpdateNewLife handles a count below the maximum.
void LivesSystem::DisableInfiniteMode() {
  if (!status || !status->InfiniteMode()) return;
  status->SetInfiniteModeState(false);
  Kiln::Routines::Stop(infiniteRoutine);
  infiniteRoutine.Reset();
  UpdateNewLife();
}

std::string LivesSystem::GetFormatedTime(int64_t timeTicks) {
  // The parts of a time span, each truncated toward zero; a negative span shows its magnitudes.
  int64_t totalSeconds = timeTicks / Kiln::TicksPerSecond;
  // Whole days fall away: 86460 s (24 h 1 min) gives "01:00". A span of -90 s gives "01:30".
  int64_t hours = (totalSeconds / 3600) % 24;
  int64_t minutes = std::abs((totalSeconds / 60) % 60);
  int64_t seconds = std::abs(totalSeconds % 60);
  char text[32];
  if (hours <= 0) {
    std::snprintf(text, sizeof(text), "%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(seconds));
  } else {
    std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
  }
  return text;
}

int LivesSystem::AddStatusChanged(std::function<void(LivesStatus&)> listener) {
  return statusChanged.Add(std::move(listener));
}

void LivesSystem::RemoveStatusChanged(int id) { statusChanged.Remove(id); }

void LivesSystem::UpdateStatus() { TellListeners(); }

void LivesSystem::UpdateNewLife() {
  if (!status) return;
  if (!status->InfiniteMode()) {
    if (status->LivesCount() >= maxLivesCount) {
      Kiln::Routines::Stop(newLifeRoutine);
      newLifeRoutine.Reset();
      status->SetNewLifeTimerState(false);
    } else {
      // A routine still running from before an infinite period keeps its date; the status shows it again,
      // so that the screens count it down and the save keeps its date.
      if (!newLifeRoutine.IsRunning()) status->SetNewLifeDate(Now() + oneLifeSpan);
      status->SetNewLifeTimerState(true);
      StartNewLifeRoutine();
    }
  }
  MarkSave();
  UpdateStatus();
}

// The caller sets NewLifeDate first. The guard keeps a single loop working on that date.
void LivesSystem::StartNewLifeRoutine() {
  if (newLifeRoutine.IsRunning()) return;
  newLifeRoutine = Kiln::Routines::Start(NewLifeLoop(), nullptr);
}

void LivesSystem::StartInfiniteRoutine() {
  if (infiniteRoutine.IsRunning()) return;
  infiniteRoutine = Kiln::Routines::Start(InfiniteLoop(), nullptr);
}

// The lambda reports values that UnloadStatic puts back: no status, a maximum of 0 and a span of
// 0.
KILN_STATIC_RESET("LivesSystem", Kiln::ResetScope::Session, &LivesSystem::UnloadStatic,
                  [] { return Kiln::ResetStateText(LivesSystem::IsInitialized(), LivesSystem::Status() != nullptr, LivesSystem::MaxLivesCount(), LivesSystem::OneLifeSpan()); })

}  // namespace Velmora
