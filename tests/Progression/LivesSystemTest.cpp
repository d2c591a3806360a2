#include <gtest/gtest.h>

#include "Engine/Clock.h"
#include "Engine/GameObject.h"
#include "Progression/LivesData.h"
#include "Progression/LivesDate.h"
#include "Progression/LivesReward.h"
#include "Progression/LivesSave.h"
#include "Progression/LivesStatus.h"
#include "ProgressionFixture.h"

namespace Velmora {
namespace {

// Dates and spans are compared in ticks, while Clock().AdvanceMs takes milliseconds, so the two
// scales must not be mixed.
constexpr int64_t Minute = 60 * Kiln::TicksPerSecond;

class LivesSystemTest : public Testing::ProgressionTest {
 protected:
  void StartLives() { LivesSystem::Init(LivesData{}); }
  std::shared_ptr<LivesSave> Record() { return SaveController::GetSaveObject<LivesSave>(LivesSave::SaveName); }
  const LivesStatus& Status() { return *LivesSystem::Status(); }
  int64_t Now() { return Clock().UtcNowTicks(); }
  // Moves the wall clock and lets the routines (0.25 s of game time) notice.
  void Advance(int64_t ticks) {
    // The clock jumps in one step before any frame runs, so the routine sees the whole span at
    // once. The division drops any part below a millisecond.
    Clock().AdvanceMs(ticks / Kiln::TicksPerMillisecond);
    StepFrames(20);
  }
};

TEST_F(LivesSystemTest, NewSaveStartsFullWithoutLockOrTimer) {
  StartLives();
  EXPECT_EQ(LivesSystem::Lives(), 5);
  EXPECT_TRUE(LivesSystem::IsFull());
  EXPECT_FALSE(LivesSystem::IsLifeLocked());
  EXPECT_FALSE(Status().NewLifeTimerEnabled());
  EXPECT_FALSE(Status().InfiniteMode());
  SaveController::SaveImmediate();
  EXPECT_EQ(Record()->LivesCount, 5);
  EXPECT_EQ(Record()->InfiniteLivesDateBinary, 0) << "a never-set date is the plain 0";
}

TEST_F(LivesSystemTest, KilledDuringALevelCostsOneLifeThatReturnsOneSpanAfterTheLevelBegan) {
  StartLives();
  // Taken before LockLife because the refill is due 20 minutes after the lock, not after the later
  // kill.
  int64_t levelStart = Now();
  LivesSystem::LockLife();
  SaveController::SaveImmediate();
  uint64_t stored = static_cast<uint64_t>(Record()->NewLifeDateBinary);
  EXPECT_NE(stored & LivesDate::LocalMark, 0u) << "stored in the binary form with the local-time mark";
  EXPECT_EQ(LivesDate::FromBinary(Record()->NewLifeDateBinary), levelStart + 20 * Minute);

  Clock().AdvanceMs(3 * 60 * 1000);
  // The life is still locked in the saved record here. The next StartLives turns that leftover
  // lock into a spent life: 5 becomes 4.
  KillAndRestart();
  StartLives();
  EXPECT_EQ(LivesSystem::Lives(), 4);
  EXPECT_FALSE(LivesSystem::IsLifeLocked());
  EXPECT_TRUE(Status().NewLifeTimerEnabled());
  EXPECT_EQ(Status().NewLifeDate(), levelStart + 20 * Minute);

  // 3 minutes passed in the level and 16 pass here, so 19 of the 20 are gone and "01:00" remains.
  Advance(16 * Minute);
  EXPECT_EQ(LivesSystem::Lives(), 4);
  EXPECT_EQ(LivesSystem::GetFormatedTime(Status().NewLifeTime()), "01:00");
  Advance(1 * Minute);
  EXPECT_EQ(LivesSystem::Lives(), 5);
  EXPECT_FALSE(Status().NewLifeTimerEnabled());
}

// During an infinite period a quit spends no life, and neither does closing the game during a level: the
// life it locked is released at the next start while the period still runs.
TEST_F(LivesSystemTest, ClosedDuringALevelOfAnInfinitePeriodCostsNoLife) {
  StartLives();
  LivesSystem::TakeLife(1);
  LivesSystem::EnableInfiniteMode(3600);
  LivesSystem::LockLife();
  SaveController::SaveImmediate();
  Clock().AdvanceMs(5 * 60 * 1000);
  KillAndRestart();
  StartLives();
  EXPECT_TRUE(LivesSystem::InfiniteMode());
  EXPECT_FALSE(LivesSystem::IsLifeLocked());
  EXPECT_EQ(LivesSystem::Lives(), 4);
}

TEST_F(LivesSystemTest, OfflineRefillCountsTheSpansThatPassedWhileClosed) {
  struct Case {
    const char* name;
    int32_t livesAtClose;
    int64_t dueAfterCloseMinutes;
    int64_t restartAfterCloseMinutes;
    int32_t lives;
    int64_t nextDueInMinutes;  // -1: no timer
  };
  // Due and restart times count from closing. In the first row lives fall due at minutes 5 and 25,
  // so 2 become 4 by minute 35, and the next is due at 45, 10 minutes on. A due time equal to the
  // restart already counts. In the last row the fifth life arrives at minute 81, well before 200,
  // and the timer stops.
  const Case cases[] = {
      {"due one plus one full span", 2, 5, 35, 4, 10},
      {"passed three hours ago", 4, 5, 185, 5, -1},
      {"not due yet", 3, 10, 5, 3, 5},
      {"exactly due", 2, 5, 5, 3, 20},
      {"enough spans to fill", 0, 1, 200, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLives();
    LivesSystem::UnloadStatic();  // edit the record as a closed game left it
    auto record = Record();
    record->LivesCount = c.livesAtClose;
    record->LifeLocked = false;
    // Read before the clock moves, since the stored due date is relative to closing, whereas the
    // expected next date is relative to the restart.
    int64_t closedAt = Now();
    record->NewLifeDateBinary = LivesDate::ToBinary(closedAt + c.dueAfterCloseMinutes * Minute);
    SaveController::SaveImmediate();
    Clock().AdvanceMs(c.restartAfterCloseMinutes * 60 * 1000);

    KillAndRestart();
    StartLives();
    EXPECT_EQ(LivesSystem::Lives(), c.lives);
    EXPECT_EQ(Status().NewLifeTimerEnabled(), c.nextDueInMinutes >= 0);
    if (c.nextDueInMinutes >= 0) {
      EXPECT_EQ(Status().NewLifeDate(), Now() + c.nextDueInMinutes * Minute);
    }
    // Resets the statics for the next row. The save file carries over, which is why each row
    // writes its own count, lock and date.
    KillAndRestart();
  }
}

TEST_F(LivesSystemTest, LivesDueWhileTheGameStoodStillArriveTogether) {
  StartLives();
  int64_t start = Now();
  LivesSystem::TakeLife(3);
  EXPECT_EQ(Status().NewLifeDate(), start + 20 * Minute);
  // From 2 lives the refills are due at minutes 20, 40 and 60. At 45 two have arrived, and the
  // third keeps its date instead of restarting from now.
  Advance(45 * Minute);  // in the background the routine did not run
  EXPECT_EQ(LivesSystem::Lives(), 4);
  EXPECT_EQ(Status().NewLifeDate(), start + 60 * Minute) << "the next life keeps the 5 minutes already waited";
}

TEST_F(LivesSystemTest, LockAndUnlockSpendOnlyWhenAsked) {
  StartLives();
  LivesSystem::UnlockLife(true);
  EXPECT_EQ(LivesSystem::Lives(), 5) << "nothing is locked, nothing is spent";

  LivesSystem::LockLife();
  LivesSystem::UnlockLife(false);  // a won level releases the life
  EXPECT_EQ(LivesSystem::Lives(), 5);
  EXPECT_FALSE(LivesSystem::IsLifeLocked());

  LivesSystem::LockLife();
  LivesSystem::UnlockLife(true);  // replay after a failure: spend, then lock the next
  LivesSystem::LockLife();
  EXPECT_EQ(LivesSystem::Lives(), 4);
  EXPECT_TRUE(LivesSystem::IsLifeLocked());
  EXPECT_TRUE(Status().NewLifeTimerEnabled());

  // 4 lives are left, so taking 10 has to stop at 0.
  LivesSystem::TakeLife(10);
  EXPECT_EQ(LivesSystem::Lives(), 0) << "never below zero";
}

TEST_F(LivesSystemTest, RewardsMayExceedTheMaximumWhileTheCappedAddBringsItBack) {
  StartLives();
  Kiln::GameObject* object = Kiln::GameObject::Create("Reward");
  auto* reward = object->AddComponent<LivesReward>();
  reward->livesAmount = 2;
  reward->ApplyReward();
  EXPECT_EQ(LivesSystem::Lives(), 7);
  EXPECT_FALSE(Status().NewLifeTimerEnabled());
  // The cap applies to the result, not just to the life added: 7 + 1 is cut to 5.
  LivesSystem::AddLife(1, false);
  EXPECT_EQ(LivesSystem::Lives(), 5);
}

TEST_F(LivesSystemTest, InfinitePeriodOverlaysLivesAndRefillsAtItsEnd) {
  StartLives();
  LivesSystem::TakeLife(3);
  int changes = 0;
  LivesSystem::AddStatusChanged([&](LivesStatus&) { ++changes; });
  LivesSystem::EnableInfiniteMode(3600);
  EXPECT_TRUE(LivesSystem::InfiniteMode());
  EXPECT_EQ(LivesSystem::GetFormatedTime(Status().InfiniteModeTime()), "01:00:00");
  int64_t end = Status().InfiniteModeDate();

  LivesSystem::TakeLife(1);
  EXPECT_EQ(LivesSystem::Lives(), 2) << "no life is taken during the period";
  Advance(10 * Minute);
  LivesSystem::EnableInfiniteMode(3600);
  EXPECT_EQ(Status().InfiniteModeDate(), end) << "a second period during one is not added";
  EXPECT_EQ(LivesSystem::GetFormatedTime(Status().InfiniteModeTime()), "50:00");
  EXPECT_GT(changes, 0);

  // 10 + 51 = 61 minutes since the period began, just past its 60.
  Advance(51 * Minute);
  EXPECT_FALSE(LivesSystem::InfiniteMode());
  EXPECT_EQ(LivesSystem::Lives(), 5);
  EXPECT_FALSE(Status().NewLifeTimerEnabled());

  // A period running at close resumes at start-up for the time that remains.
  LivesSystem::EnableInfiniteMode(600);
  SaveController::SaveImmediate();
  // 600 seconds less the 240 spent closed leave 360, shown as "06:00".
  Clock().AdvanceMs(4 * 60 * 1000);
  KillAndRestart();
  StartLives();
  EXPECT_TRUE(LivesSystem::InfiniteMode());
  EXPECT_EQ(LivesSystem::GetFormatedTime(Status().InfiniteModeTime()), "06:00");
}

// A life on its way when an infinite period began keeps coming after the period is switched off early:
// the status shows its countdown (not "FULL!") and the save keeps its date.
TEST_F(LivesSystemTest, APeriodSwitchedOffEarlyLeavesTheLifeOnItsWayShown) {
  StartLives();
  LivesSystem::TakeLife(2);
  const int64_t due = Status().NewLifeDate();
  LivesSystem::EnableInfiniteMode(600);
  EXPECT_FALSE(Status().NewLifeTimerEnabled());
  Advance(5 * Minute);
  LivesSystem::DisableInfiniteMode();
  EXPECT_FALSE(LivesSystem::InfiniteMode());
  EXPECT_EQ(LivesSystem::Lives(), 3);
  EXPECT_TRUE(Status().NewLifeTimerEnabled()) << "three of five lives: a life is on its way";
  EXPECT_EQ(Status().NewLifeDate(), due) << "it keeps its date";
  SaveController::SaveImmediate();
  EXPECT_EQ(LivesDate::FromBinary(Record()->NewLifeDateBinary), due);
  Advance(15 * Minute);
  EXPECT_EQ(LivesSystem::Lives(), 4);
  EXPECT_TRUE(Status().NewLifeTimerEnabled());
}

TEST_F(LivesSystemTest, ReloadFromSaveClampsAndKeepsTheRefillGoing) {
  StartLives();
  LivesSystem::EnableInfiniteMode(600);
  // Drops the record that holds the running period, so the one fetched next has none.
  SaveController::ClearInMemoryProjection();
  auto record = Record();
  record->LivesCount = 9;
  LivesSystem::ReloadFromSave();
  EXPECT_EQ(LivesSystem::Lives(), 5) << "clamped to the maximum";
  EXPECT_FALSE(LivesSystem::InfiniteMode()) << "the restored save has no period";

  record->LivesCount = 2;
  LivesSystem::ReloadFromSave();
  EXPECT_EQ(LivesSystem::Lives(), 2);
  EXPECT_TRUE(Status().NewLifeTimerEnabled());
  // Passes the end of the 10-minute period started earlier. Had it outlived the reload, the count
  // would have jumped to 5.
  Advance(11 * Minute);
  EXPECT_EQ(LivesSystem::Lives(), 2) << "the replaced save's period ended without refilling";
  Advance(10 * Minute);
  EXPECT_EQ(LivesSystem::Lives(), 3);
}

TEST_F(LivesSystemTest, FormatedTimeAndBinaryDates) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  // The hour part appears from 3600 seconds on and wraps at a day: 25 hours and 61 seconds give
  // "01:01:01".
  const Case cases[] = {{0, "00:00"}, {19 * 60 + 5, "19:05"}, {3599, "59:59"}, {3600, "01:00:00"},
                        {25 * 3600 + 61, "01:01:01"}};
  for (const Case& c : cases) {
    EXPECT_EQ(LivesSystem::GetFormatedTime(c.seconds * Kiln::TicksPerSecond), c.text) << c.seconds;
  }
  int64_t instant = Now();
  EXPECT_EQ(static_cast<uint64_t>(LivesDate::ToBinary(instant)), static_cast<uint64_t>(instant) | LivesDate::LocalMark);
  EXPECT_EQ(LivesDate::FromBinary(LivesDate::ToBinary(instant)), instant);
  EXPECT_EQ(LivesDate::FromBinary(0), 0);
  // The offset affects ToLocalTicks only; the stored form carries UTC ticks plus the mark.
  Clock().SetLocalOffsetMinutes(120);
  EXPECT_EQ(LivesDate::FromBinary(LivesDate::ToBinary(instant)), instant) << "the stored instant ignores the zone";
  EXPECT_EQ(LivesDate::ToLocalTicks(instant), instant + 120 * Minute);
}

}  // namespace
}  // namespace Velmora
