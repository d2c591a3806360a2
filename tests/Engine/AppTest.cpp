#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Engine/App.h"
#include "Engine/AppFramePacer.h"
#include "Engine/Application.h"
#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

// A fresh data directory and a quiet log around Apps the test builds itself (several, one after another).
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticReset::ResetAll();
    Log::SetConsoleEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    logs = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    StaticReset::ResetAll();
    logs.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  AppOptions Headless() const {
    AppOptions options;
    options.dataDirectory = dataDir;
    return options;
  }

  std::string dataDir;
  std::unique_ptr<LogCapture> logs;
};

// Starts a tween while the objects are destroyed at shutdown, as a component cleaning up might: the tween
// service then hooks into the app that is already quitting.
class TweenOnDestroy : public Component {
 public:
  void OnDestroy() override { Brindle::Tween::DelayedCall(1.0f, [] {}); }
};

TEST(AppIdTest, EveryAppGetsAnIdNoEarlierAppHad) {
  StaticReset::ResetAll();
  std::vector<uint64_t> ids;
  for (int i = 0; i < 3; ++i) {
    App app;
    EXPECT_EQ(App::CurrentId(), app.Id());
    ids.push_back(app.Id());
  }
  EXPECT_EQ(App::CurrentId(), 0u) << "no app runs";
  EXPECT_NE(ids[0], 0u);
  EXPECT_LT(ids[0], ids[1]);
  EXPECT_LT(ids[1], ids[2]);
}

// Regression: the tween and physics layers remembered the app by its address, so an app built where the
// last one was never got their frame hooks and tweens and falling bodies silently stood still.
TEST_F(AppTest, AnAppBuiltAtTheAddressOfTheLastOneStillRunsTweensAndPhysics) {
  alignas(App) unsigned char storage[sizeof(App)];
  App* first = new (storage) App(Headless());
  GameObject::Create("cleaner")->AddComponent<TweenOnDestroy>();
  bool firstFired = false;
  Brindle::Tween::DelayedCall(0.05f, [&] { firstFired = true; });
  first->StepFrames(5);
  ASSERT_TRUE(firstFired);
  const uint64_t firstId = first->Id();
  first->~App();

  App* second = new (storage) App(Headless());
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_NE(second->Id(), firstId);
  bool secondFired = false;
  Brindle::Tween::DelayedCall(0.05f, [&] { secondFired = true; });
  GameObject* plank = GameObject::Create("plank");
  plank->GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
  plank->AddComponent<Rigidbody2D>();
  plank->AddComponent<BoxCollider2D>()->SetSize({1.0f, 0.2f});
  second->StepFrames(30);
  EXPECT_TRUE(secondFired) << "tween hooked into the new app";
  EXPECT_LT(plank->GetTransform().Position().y, -0.5f) << "physics steps in the new app";
  second->~App();
}

// A fake monotonic timer: frames take workSeconds, and every sleep lasts oversleepSeconds longer than asked.
struct FakeTimer {
  double now = 100.0;
  double oversleepSeconds = 0.0;
  std::vector<double> sleeps;
  AppFramePacer Pacer() {
    return AppFramePacer([this] { return now; },
                         [this](double s) {
                           sleeps.push_back(s);
                           now += s + oversleepSeconds;
                         });
  }
};

TEST(AppFramePacerTest, KeepsTheAverageRateAtTheCapWhateverTheSleepsOvershoot) {
  struct Case {
    const char* name;
    double workSeconds;
    double oversleepSeconds;
  };
  const Case cases[] = {{"quick frames", 0.002, 0.0}, {"sleeps overshoot", 0.002, 0.001}, {"near the slot", 0.015, 0.0005}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTimer timer;
    timer.oversleepSeconds = c.oversleepSeconds;
    AppFramePacer pacer = timer.Pacer();
    pacer.SetFramesPerSecond(60.0);
    const double start = timer.now;
    for (int frame = 0; frame < 121; ++frame) {
      timer.now += c.workSeconds;
      pacer.EndFrame();
    }
    // 121 frames fill 120 slots after the first one's end: two seconds, give or take one oversleep.
    EXPECT_NEAR(timer.now - start - c.workSeconds, 2.0, 0.0025);
  }
}

TEST(AppFramePacerTest, ASlowFrameIsNotMadeUpWithABurstAndNoCapMeansNoSleep) {
  FakeTimer timer;
  AppFramePacer pacer = timer.Pacer();
  pacer.SetFramesPerSecond(50.0);  // 20 ms slots
  timer.now += 0.005;
  EXPECT_EQ(pacer.EndFrame(), 0.0) << "the first frame starts the schedule";
  timer.now += 0.005;
  EXPECT_NEAR(pacer.EndFrame(), 0.015, 1e-9);
  timer.now += 0.2;  // a stall
  EXPECT_EQ(pacer.EndFrame(), 0.0);
  timer.now += 0.005;
  EXPECT_NEAR(pacer.EndFrame(), 0.015, 1e-9) << "after a stall the next frame gets a whole slot again";

  pacer.SetFramesPerSecond(0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pacer.EndFrame(), 0.0);
  EXPECT_EQ(timer.sleeps.size(), 2u);
}

TEST_F(AppTest, ARemovedHookNeverRunsAgainNotEvenLaterInTheSameFrame) {
  App app(Headless());
  int frame = 0;
  int lateRuns = 0;
  int onceRuns = 0;
  int lateId = app.AddHook(FramePhase::AfterLateUpdate, 0, [&] { ++lateRuns; });
  int onceId = 0;
  onceId = app.AddHook(FramePhase::AfterInput, 0, [&] {
    ++onceRuns;
    app.RemoveHook(onceId);  // a hook removing itself while it runs
  });
  app.AddHook(FramePhase::AfterInput, 1, [&] { ++frame; });
  // Removed in the frame's update, as an owner going away would: the later phase must not call it.
  app.AddHook(FramePhase::AfterUpdate, 0, [&] {
    if (frame == 2) app.RemoveHook(lateId);
  });
  app.StepFrames(4);
  EXPECT_EQ(frame, 4);
  EXPECT_EQ(lateRuns, 1);
  EXPECT_EQ(onceRuns, 1);
}

TEST_F(AppTest, AHookThrowingAnythingIsLoggedAndTheFrameGoesOn) {
  App app(Headless());
  int later = 0;
  app.AddHook(FramePhase::AfterUpdate, 0, [] { throw 42; });
  app.AddHook(FramePhase::AfterUpdate, 1, [&] { ++later; });
  app.StepFrames(2);
  EXPECT_EQ(later, 2);
  EXPECT_TRUE(logs->Contains(LogLevel::Error, "[Kiln] frame hook failed: unknown error"));
}

TEST_F(AppTest, HeadlessRunsAreNeverPaced) {
  App app(Headless());
  app.SetFrameRateCap(60.0);
  EXPECT_EQ(app.FrameRateCap(), 0.0);
}

}  // namespace
}  // namespace Kiln
