/*
 * Checks easing curves and the tween scheduler with time passed by hand: Step takes the scaled
 * delta first and the unscaled delta second, and each tween follows one of the two. Start and
 * DelayedCall return a TweenCase handle, through which the tests set options, kill, complete or
 * query the tween. Callbacks write to locals captured by reference, so a value still at its
 * starting -1 means that the callback has not run yet.
 */
#include "Framework/TweenScheduler.h"

#include <gtest/gtest.h>

#include <vector>

#include "Framework/Ease.h"

namespace Brindle {
namespace {

TEST(EaseTest, CurvesStartAtZeroEndAtOneAndBendTheirWay) {
  using T = Ease::Type;
  struct Case { T type; float midpoint; };
  // Values at t = 0.5 of each curve.
  const Case cases[] = {{T::Linear, 0.5f},   {T::SineIn, 0.29289f},  {T::SineOut, 0.70711f}, {T::SineInOut, 0.5f},
                        {T::QuadIn, 0.25f},  {T::QuadOut, 0.75f},    {T::CubicIn, 0.125f},   {T::CubicOut, 0.875f},
                        {T::QuintIn, 0.03125f}, {T::CircOut, 0.86603f}, {T::BackOut, 1.08770f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_NEAR(Ease::Interpolate(0.0f, c.type), 0.0f, 1e-5);
    EXPECT_NEAR(Ease::Interpolate(1.0f, c.type), 1.0f, 1e-5);
    EXPECT_NEAR(Ease::Interpolate(0.5f, c.type), c.midpoint, 1e-4);
  }
  // Without the clamp, t squared at 2 would give 4.
  EXPECT_FLOAT_EQ(Ease::Interpolate(2.0f, T::QuadIn), 1.0f) << "progress is clamped";
  struct PingCase { float value, expected; };
  // With length 1 the value rises for 1 and falls for 1. So 1.5 gives 2 - 1.5 = 0.5, 2.4 drops a
  // whole period of 2 and gives 0.4, and -0.5 is mirrored to 0.5.
  for (const PingCase& c : {PingCase{0.25f, 0.25f}, PingCase{1.5f, 0.5f}, PingCase{2.4f, 0.4f}, PingCase{-0.5f, 0.5f}}) {
    EXPECT_NEAR(Ease::PingPong(c.value, 1.0f), c.expected, 1e-5) << c.value;
  }
}

TEST(TweenSchedulerTest, ScaledAndUnscaledTimeAdvanceTheirOwnTweens) {
  struct Case { const char* name; bool unscaled; float scaledDelta; int firesAfterSteps; };
  // A frozen game (scaled delta 0) stops game-time calls; real-time calls go on. 0.25 s at 0.1 s per step.
  const Case cases[] = {
      {"game time, running", false, 0.1f, 3},
      {"game time, frozen", false, 0.0f, -1},
      {"real time, frozen game", true, 0.0f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TweenScheduler scheduler;
    int fired = 0;
    float value = -1.0f;
    TweenCase call = scheduler.DelayedCall(0.25f, [&] { ++fired; }, c.unscaled);
    scheduler.Start(0.4f, [&](float t) { value = t; }).SetUnscaledMode(c.unscaled);
    // Holds the first step after which the call had run; -1 stands for never.
    int firedAt = -1;
    for (int step = 1; step <= 5; ++step) {
      scheduler.Step(c.scaledDelta, 0.1f);
      if (fired == 1 && firedAt < 0) firedAt = step;
    }
    EXPECT_EQ(firedAt, c.firesAfterSteps);
    EXPECT_LE(fired, 1);
    // Five steps of 0.1 s outlast the 0.4 s tween, so it ends at 1. A frozen tween still reports
    // progress 0, which is why 0 and not the initial -1 is expected.
    EXPECT_EQ(value, c.firesAfterSteps > 0 ? 1.0f : 0.0f);
    EXPECT_EQ(call.IsActive(), c.firesAfterSteps < 0);
  }
}

TEST(TweenSchedulerTest, KillStopsSilentlyAndCompleteJumpsToTheEnd) {
  TweenScheduler scheduler;
  float killed = -1.0f;
  float completed = -1.0f;
  int killedDone = 0;
  int completedDone = 0;
  TweenCase a = scheduler.Start(1.0f, [&](float t) { killed = t; }).OnComplete([&] { ++killedDone; });
  TweenCase b = scheduler.Start(1.0f, [&](float t) { completed = t; })
                    .SetEasing(Ease::Type::QuadOut)
                    .OnComplete([&] { ++completedDone; });
  scheduler.Step(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(killed, 0.5f);
  // QuadOut at half time is 1 - 0.5 * 0.5 = 0.75, while the first tween keeps the linear default.
  EXPECT_FLOAT_EQ(completed, 0.75f);

  a.Kill();
  b.Complete();
  b.Complete();
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_FLOAT_EQ(completed, 1.0f);
  EXPECT_EQ(completedDone, 1) << "completion runs once";
  scheduler.Step(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(killed, 0.5f) << "a killed tween never moves again";
  EXPECT_EQ(killedDone, 0);
  EXPECT_EQ(scheduler.ActiveCount(), 0u);

  // A default handle refers to no tween, and calls on it must do nothing.
  TweenCase empty;
  EXPECT_FALSE(empty.IsActive());
  empty.Kill();
  empty.Complete();
}

TEST(TweenSchedulerTest, NextFrameCallsNeverRunInTheFrameThatAskedForThem) {
  int64_t frame = 10;
  // The scheduler reads the frame number through this function, so the test decides when a new
  // frame begins, apart from calls to Step.
  TweenScheduler scheduler([&] { return frame; });
  std::vector<int64_t> ranAt;
  scheduler.NextFrame([&] {
    ranAt.push_back(frame);
    // Asked during a step: runs in the next frame's step, not this one.
    scheduler.NextFrame([&] { ranAt.push_back(frame); });
  });
  scheduler.Step(0.016f, 0.016f);  // still frame 10
  EXPECT_TRUE(ranAt.empty());
  frame = 11;
  scheduler.Step(0.016f, 0.016f);
  frame = 12;
  scheduler.Step(0.016f, 0.016f);
  // Had the inner call run in the step that asked for it, the list would read 11, 11.
  EXPECT_EQ(ranAt, (std::vector<int64_t>{11, 12}));
}

TEST(TweenSchedulerTest, DelaysAndPingPongLoops) {
  TweenScheduler scheduler;
  int starts = 0;
  float value = -1.0f;
  scheduler.Start(1.0f, [&](float t) { value = t; }, [&] { ++starts; }, nullptr).SetDelay(0.5f);
  scheduler.Step(0.4f, 0.4f);
  EXPECT_EQ(starts, 0);
  EXPECT_FLOAT_EQ(value, -1.0f) << "nothing moves during the delay";
  scheduler.Step(0.35f, 0.35f);
  EXPECT_EQ(starts, 1);
  // 0.4 + 0.35 = 0.75 s have passed. Less the 0.5 s delay, 0.25 s count towards the tween, so the
  // step that ends the delay also moves it.
  EXPECT_NEAR(value, 0.25f, 1e-5);

  float swing = -1.0f;
  TweenCase loop = scheduler.Start(1.0f, [&](float t) { swing = t; }).SetLoop(TweenCase::LoopMode::PingPong);
  for (int i = 0; i < 15; ++i) scheduler.Step(0.1f, 0.1f);
  EXPECT_NEAR(swing, 0.5f, 1e-4) << "1.5 s into a 1 s ping-pong is halfway back";
  EXPECT_TRUE(loop.IsActive());

  bool alive = true;
  TweenCase watched = scheduler.Start(1.0f, [&](float) {}, nullptr, [&] { return alive; });
  alive = false;
  scheduler.Step(0.1f, 0.1f);
  EXPECT_FALSE(watched.IsActive()) << "a tween whose target is gone stops";
}

}  // namespace
}  // namespace Brindle
