/*
 * Runs coroutines on a host component and steps frames by hand, so the frame in which each wait
 * ends can be stated exactly. Starting a routine runs it up to its first wait, and later frames
 * resume it when that wait is due. A routine ends by finishing, by an error, by being stopped or
 * with its owner, and the tests check the count of running routines to see that nothing is left
 * behind. Most bodies are lambdas that report through captured locals.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Routine.h"
#include "Engine/Time.h"
#include "Support/TestApp.h"

namespace Kiln {
namespace {

// Adds nothing of its own; it only gives routines an owner.
class Host : public Component {};

// Counts the frames in which the routine body ran past each wait.
Routine Ticker(int* ticks, WaitAwaiter (*wait)()) {
  while (true) {
    // The wait comes before the count, so starting the routine counts nothing. The function is
    // called again on each pass because each wait needs a fresh awaiter.
    co_await wait();
    ++*ticks;
  }
}

// Sets a flag when its frame is destroyed, so tests see that stopping frees the frame at once.
struct FrameGuard {
  // Must point to something that outlives the coroutine frame, since it is written while the frame
  // is being destroyed.
  bool* destroyed;
  ~FrameGuard() { *destroyed = true; }
};

class RoutineTest : public Testing::TestApp {
 protected:
  Host* NewHost(const char* name = "host") { return GameObject::Create(name)->AddComponent<Host>(); }
};

TEST_F(RoutineTest, WaitKindsResumeWhenDue) {
  Host* host = NewHost();
  std::vector<int64_t> resumedAt;
  // A coroutine lambda's captures stay in the lambda object and are not copied into the coroutine
  // frame. The lambda therefore has a name and must live for as long as its routine can still be
  // resumed.
  auto body = [&]() -> Routine {
    resumedAt.push_back(Time::FrameCount());  // runs at once, in frame 0
    co_await NextFrame();
    resumedAt.push_back(Time::FrameCount());
    co_await WaitFrames(3);
    resumedAt.push_back(Time::FrameCount());
    co_await WaitSeconds(0.5f);  // 30 frames of 1/60 s
    resumedAt.push_back(Time::FrameCount());
    co_await WaitRealtime(0.25f);  // 15 frames
    resumedAt.push_back(Time::FrameCount());
  };
  RoutineHandle handle = host->StartRoutine(body());
  EXPECT_EQ(resumedAt, (std::vector<int64_t>{0}));
  StepFrames(60);
  // Each wait counts from the frame in which the last one ended: 0 + 1 = 1, + 3 = 4, + 30 = 34, +
  // 15 = 49.
  EXPECT_EQ(resumedAt, (std::vector<int64_t>{0, 1, 4, 34, 49}));
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(Routines::RunningCount(), 0u);
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrameAndNeverSpinsInOneFrame) {
  Host* host = NewHost();
  bool open = false;
  int checks = 0;
  int passes = 0;
  auto body = [&]() -> Routine {
    co_await WaitUntil([&] {
      ++checks;
      return open;
    });
    // An always-true wait still yields one frame per pass, so this loop cannot hang a frame.
    while (true) {
      co_await WaitUntil([] { return true; });
      ++passes;
    }
  };
  host->StartRoutine(body());
  StepFrames(3);
  // The condition is not tested when the routine starts, only once in each of the three frames.
  EXPECT_EQ(checks, 3);
  open = true;
  // This frame ends the first wait and enters the loop, whose own wait is first tested one frame
  // later. The next five frames therefore give five passes, not six.
  StepFrames(1);
  StepFrames(5);
  EXPECT_EQ(passes, 5);
}

TEST_F(RoutineTest, TimeScaleSlowsGameWaitsOnly) {
  Host* host = NewHost();
  int64_t gameDoneAt = -1, realDoneAt = -1;
  auto game = [&]() -> Routine {
    co_await WaitSeconds(1.0f);
    gameDoneAt = Time::FrameCount();
  };
  auto real = [&]() -> Routine {
    co_await WaitRealtime(1.0f);
    realDoneAt = Time::FrameCount();
  };
  host->StartRoutine(game());
  host->StartRoutine(real());
  // At half speed a frame of 1/60 s adds only 1/120 s of game time, so one game second takes 120
  // frames and one real second still takes 60.
  Time::SetTimeScale(0.5f);
  StepFrames(200);
  EXPECT_EQ(realDoneAt, 60);
  EXPECT_EQ(gameDoneAt, 120);

  Time::SetTimeScale(0.0f);
  bool frozenDone = false;
  auto frozen = [&]() -> Routine {
    co_await WaitSeconds(0.1f);
    frozenDone = true;
  };
  host->StartRoutine(frozen());
  // At normal speed 100 frames would be far more than the 0.1 s waited for.
  StepFrames(100);
  EXPECT_FALSE(frozenDone) << "time scale 0 freezes game-time waits";
}

TEST_F(RoutineTest, StopOneAllAndWithOwnerFreeTheFrames) {
  Host* host = NewHost();
  int a = 0, b = 0;
  bool aFreed = false, bFreed = false;
  // Takes pointers as parameters and captures nothing. Parameters are copied into the coroutine
  // frame, so these routines do not depend on the lambda object.
  auto counted = [](int* n, bool* freed) -> Routine {
    FrameGuard guard{freed};
    while (true) {
      co_await NextFrame();
      ++*n;
    }
  };
  RoutineHandle ha = host->StartRoutine(counted(&a, &aFreed));
  RoutineHandle hb = host->StartRoutine(counted(&b, &bFreed));
  StepFrames(2);
  host->StopRoutine(ha);
  EXPECT_TRUE(aFreed) << "stopping destroys the frame at once";
  EXPECT_FALSE(ha.IsRunning());
  EXPECT_TRUE(hb.IsRunning());
  StepFrames(2);
  // The first routine counted only the two frames before it was stopped, while the second went on
  // for all four.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 4);
  host->StopAllRoutines();
  EXPECT_TRUE(bFreed);
  host->StopRoutine(hb);  // stopping again is harmless

  // Deactivating the owner's object stops its routines; disabling the component does not.
  int c = 0, d = 0;
  Host* other = NewHost("other");
  other->StartRoutine(Ticker(&c, &NextFrame));
  other->SetEnabled(false);
  StepFrames(2);
  EXPECT_EQ(c, 2);
  other->GetGameObject().SetActive(false);
  StepFrames(2);
  EXPECT_EQ(c, 2);
  // A refused start still returns a handle, which simply reports that it is not running.
  EXPECT_FALSE(other->StartRoutine(Ticker(&c, &NextFrame)).IsRunning()) << "refused on an inactive object";

  Host* doomed = NewHost("doomed");
  RoutineHandle hd = doomed->StartRoutine(Ticker(&d, &NextFrame));
  Destroy(&doomed->GetGameObject());
  StepFrames(1);
  EXPECT_FALSE(hd.IsRunning());
  // Covers all four routines started here: one stopped by its handle, one by stopping all, one by
  // deactivation and one by destruction.
  EXPECT_EQ(Routines::RunningCount(), 0u);
}

TEST_F(RoutineTest, RoutineStoppingItsOwnerEndsAtItsNextWait) {
  Host* host = NewHost();
  int after = 0;
  auto body = [&]() -> Routine {
    co_await NextFrame();
    host->GetGameObject().SetActive(false);  // stops this very routine
    ++after;                                 // the rest of this step still runs
    co_await NextFrame();
    ++after;
  };
  host->StartRoutine(body());
  // The first frame deactivates the owner and counts once. A coroutine can't be destroyed while it
  // is executing, so it ends at the following wait and the second count is never reached.
  StepFrames(3);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(Routines::RunningCount(), 0u);
}

TEST_F(RoutineTest, NestedRoutinesAndErrors) {
  Host* host = NewHost("crashy");
  std::vector<std::string> trace;
  auto inner = [&](int n) -> Routine {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame();
      trace.push_back("inner");
    }
  };
  auto failing = [&]() -> Routine {
    co_await NextFrame();
    throw ArgumentError("bad plank");
  };
  auto outer = [&]() -> Routine {
    // Awaiting a routine runs it as part of this one, which continues only when the inner one has
    // ended.
    co_await inner(2);
    trace.push_back("outer");
    try {
      // The error thrown inside the awaited routine comes out of the await, so an ordinary catch
      // can handle it.
      co_await failing();
    } catch (const ArgumentError&) {
      trace.push_back("caught");
    }
    // With no catch around it, the same error ends the outer routine and is logged under the name
    // of the owner's object.
    co_await failing();
    trace.push_back("unreachable");
  };
  host->StartRoutine(outer());
  StepFrames(6);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner", "inner", "outer", "caught"}));
  EXPECT_TRUE(Logs().Contains(LogLevel::Error, "[Kiln] routine on \"crashy\" failed: ArgumentError: bad plank"));
  EXPECT_EQ(Routines::RunningCount(), 0u);

  // Stopping while a nested routine is suspended frees both frames.
  bool outerFreed = false, innerFreed = false;
  auto guardedInner = [&]() -> Routine {
    FrameGuard g{&innerFreed};
    co_await WaitSeconds(100);
  };
  auto guardedOuter = [&]() -> Routine {
    FrameGuard g{&outerFreed};
    co_await guardedInner();
  };
  RoutineHandle h = host->StartRoutine(guardedOuter());
  StepFrames(1);
  // Only the outer routine has a handle, so the inner frame has to be freed through it.
  host->StopRoutine(h);
  EXPECT_TRUE(innerFreed);
  EXPECT_TRUE(outerFreed);

  // A routine awaited a second time has already ended: the await goes straight on (and rethrows its error)
  // instead of resuming a finished frame.
  trace.clear();
  auto twice = [&]() -> Routine {
    // Kept in a variable, because a temporary would be gone after its first await.
    Routine once = inner(1);
    co_await once;
    co_await once;
    trace.push_back("after");
    Routine broken = failing();
    try {
      co_await broken;
    } catch (const ArgumentError&) {
      trace.push_back("caught");
    }
    try {
      co_await broken;
    } catch (const ArgumentError&) {
      trace.push_back("caught again");
    }
  };
  host->StartRoutine(twice());
  StepFrames(4);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner", "after", "caught", "caught again"}));
  EXPECT_EQ(Routines::RunningCount(), 0u);
}

}  // namespace
}  // namespace Kiln
