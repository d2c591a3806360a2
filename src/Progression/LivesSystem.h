#pragma once
// Lives: playing a level costs one, at most MaxLivesCount are held, and a spent life comes back after
// OneLifeSpan, one at a time, also while the game is closed. A level start locks a life instead of taking
// it: the screens spend it (give up, replay) or release it (a win), and a life still locked at the next
// start-up is spent then. Rewards add lives (beyond the maximum too) or grant an infinite-lives period.
//
// Static state machine over the save record "Lives" (LivesSave) and the observable LivesStatus. Every date
// comes from Kiln::WallClock (tests move a FakeWallClock); the two routines wake every 0.25 s of game time
// and are engine routines without an owner, stopped by the operations here and by UnloadStatic.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Framework/CallbackList.h"

namespace Velmora {

struct LivesData;
class LivesSave;
class LivesStatus;

class LivesSystem {
 public:
  // What LivesIndicator shows when no life is on its way.
  static constexpr const char* TEXT_FULL = "FULL!";
  // How often the routines wake, seconds of game time.
  static constexpr float RoutineStepSeconds = 0.25f;

  // Binds the "Lives" record, spends a life left locked by the last run, resumes an infinite period and
  // refills the lives that came back while the game was closed. Once; needs a loaded save.
  static void Init(const LivesData& livesData);
  // True after Init.
  static bool IsInitialized();
  // Re-binds to the record now in the save (after a snapshot was applied) and tells listeners.
  static void ReloadFromSave();
  // Stops the routines and forgets the event, the record and the status (in-process restart).
  static void UnloadStatic();

  // Lives on hand (0 before Init).
  static int32_t Lives();
  // The most lives held without a reward (0 before Init).
  static int32_t MaxLivesCount();
  // True while an infinite-lives period runs.
  static bool InfiniteMode();
  // Lives on hand >= the maximum.
  static bool IsFull();
  // Time for one life to come back, ticks.
  static int64_t OneLifeSpan();
  // The live status (nullptr before Init).
  static const std::shared_ptr<LivesStatus>& Status();
  // True while a level in progress holds a locked life.
  static bool IsLifeLocked();

  // At a level start: locks a life without taking it.
  static void LockLife();
  // Releases the locked life; with decrease it is spent. Nothing when no life is locked.
  static void UnlockLife(bool decrease);
  // Takes lives (not below 0). Nothing in infinite mode.
  static void TakeLife(int32_t amount);
  // Adds lives; without overrideMax the count ends at most at the maximum (a count above it comes down).
  static void AddLife(int32_t amount, bool overrideMax);
  // Starts an infinite period of seconds; ignored while one runs.
  static void EnableInfiniteMode(double seconds);
  // Ends a running infinite period at once.
  static void DisableInfiniteMode();

  // "mm:ss" when the hours part is 0 or less, otherwise "hh:mm:ss" (days are not shown).
  static std::string GetFormatedTime(int64_t timeTicks);

  // Listeners told after every change, with the status.
  static int AddStatusChanged(std::function<void(LivesStatus&)> listener);
  static void RemoveStatusChanged(int id);

 private:
  static void UpdateStatus();
  static void UpdateNewLife();
  static void StartNewLifeRoutine();
  static void StartInfiniteRoutine();
};

}  // namespace Velmora
