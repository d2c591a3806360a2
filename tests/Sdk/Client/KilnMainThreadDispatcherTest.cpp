/*
 * Checks how work from other threads reaches the main thread through the dispatcher. Bind fixes
 * the main thread and makes sure a driver exists; after that, queued actions wait until a frame,
 * or a direct Drain, runs them. Enqueue returns at once, while TryEnqueueBlocking waits for the
 * result or its timeout, so a test that blocks on a second thread must keep stepping frames on
 * this one. Leaving frames out is how the tests imitate a paused app.
 */
#include "Sdk/Client/KilnMainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "ClientTestFixture.h"
#include "Engine/GameObject.h"
#include "Sdk/Client/DispatcherDriver.h"

namespace OrvaneSDK::Testing {
namespace {

using Dispatcher = KilnMainThreadDispatcher;

class DispatcherTest : public ClientTest {};

TEST_F(DispatcherTest, BindingCreatesOnePersistentDriverAndRefusesOtherThreads) {
  Bind();
  Bind();  // harmless again on the main thread
  Kiln::GameObject* object = Kiln::GameObject::Find(DispatcherDriver::ObjectName);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsPersistent());
  EXPECT_EQ(object->GetComponents<DispatcherDriver>().size(), 1u);

  // Starts true, so the later check passes only if the call really returned false.
  bool otherBound = true;
  std::thread([&] {
    otherBound = Dispatcher::InitializeOnMainThread();
    Dispatcher::EnsureExists();
  }).join();
  EXPECT_FALSE(otherBound);
  EXPECT_TRUE(Dispatcher::IsMainThread());
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[OrvaneSDK] dispatcher initialization requires Kiln main thread."));
}

// A driver the game already placed on an object of its own is found and drains; none is added beside it.
TEST_F(DispatcherTest, BindingReusesADriverOnAnyObjectOfTheScene) {
  Kiln::GameObject* own = Kiln::GameObject::Create("Game Services");
  own->AddComponent<DispatcherDriver>();
  Bind();
  EXPECT_EQ(Kiln::GameObject::Find(DispatcherDriver::ObjectName), nullptr);
  EXPECT_EQ(Kiln::GameObject::FindObjectsOfType<DispatcherDriver>().size(), 1u);
  // Shows that the driver on the game's own object does the draining, since no other driver exists
  // to do it.
  bool ran = false;
  Dispatcher::Enqueue([&] { ran = true; });
  Frame();
  EXPECT_TRUE(ran);
}

TEST_F(DispatcherTest, BlockingOnTheMainThreadRunsInlineWithoutTheQueue) {
  Bind();
  bool ran = false;
  // No frame is stepped in this test, so an action that went through the queue could not run; ran
  // can become true only by running inside the call.
  EXPECT_TRUE(Dispatcher::TryEnqueueBlocking([&] { ran = true; }, 1));
  EXPECT_TRUE(ran);
  EXPECT_EQ(Dispatcher::PendingCount(), 0u);
  // Errors reach the caller unchanged (not wrapped).
  EXPECT_THROW(Dispatcher::TryEnqueueBlocking([] { throw Kiln::ArgumentError("inline"); }, 1), Kiln::ArgumentError);
}

TEST_F(DispatcherTest, BlockingFromAnotherThreadRunsInTheNextDrainAndCarriesErrors) {
  Bind();
  std::thread::id ranOn;
  // The caller has to be a second thread because this one must stay free to step the frames that
  // run the action.
  auto ok = std::async(std::launch::async, [&] {
    return Dispatcher::TryEnqueueBlocking([&] { ranOn = std::this_thread::get_id(); }, 5000);
  });
  // A zero wait only polls the future. Calling get() here first would stop the frames the worker
  // is waiting for, and the call would time out.
  ASSERT_TRUE(Pump([&] { return ok.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(ok.get());
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  auto failing = std::async(std::launch::async, [] {
    try {
      Dispatcher::TryEnqueueBlocking([] { throw Kiln::IoError("disk gone"); }, 5000);
    } catch (const MainThreadDispatchError& e) {
      // Unlike the inline case, an error that crosses threads arrives wrapped; the outer and inner
      // messages are joined so that one comparison checks both.
      return std::string(e.what()) + "|" + e.InnerMessage();
    }
    return std::string("no error");
  });
  ASSERT_TRUE(Pump([&] { return failing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(failing.get(), "Kiln main-thread dispatch failed.|disk gone");
}

TEST_F(DispatcherTest, PausedLoopTimesOutAndTheWorkNeverRunsAfterResume) {
  Bind();
  std::atomic<bool> ran{false};
  bool result = true;
  // join() holds the main thread for the whole 30 ms wait, so no frame can drain the queue and the
  // call must time out.
  std::thread([&] { result = Dispatcher::TryEnqueueBlocking([&] { ran = true; }, 30); }).join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Warning,
                           "[OrvaneSDK] main-thread dispatch timed out after 30ms (the engine main loop is probably "
                           "paused); the queued work is discarded on resume"));
  // The timed-out entry is dealt with once frames resume: it leaves the queue without running, so
  // ran stays false and the count ends at 0.
  Frame();
  Frame();
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(Dispatcher::PendingCount(), 0u);
}

TEST_F(DispatcherTest, WorkQueuedByAnActionRunsInTheSameDrainInOrder) {
  Bind();
  std::vector<int> order;
  // The queue starts as this action, the throwing one and the one that adds 2. This action adds 1
  // and appends the action for 3 behind them, which in turn appends the one for 4, giving 1, 2, 3,
  // 4.
  Dispatcher::Enqueue([&] {
    order.push_back(1);
    Dispatcher::Enqueue([&] {
      order.push_back(3);
      Dispatcher::Enqueue([&] { order.push_back(4); });
    });
  });
  // An action that throws is logged and dropped; the ones behind it still run.
  Dispatcher::Enqueue([&] { throw Kiln::FormatError("bad payload"); });
  Dispatcher::Enqueue([&] { order.push_back(2); });
  // Called directly rather than through a frame, so a single drain must also finish the work that
  // was queued while it ran.
  Dispatcher::Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "[OrvaneSDK] dispatch error: bad payload"));
  EXPECT_EQ(Dispatcher::PendingCount(), 0u);
}

TEST_F(DispatcherTest, WorkBeforeBindingIsDroppedAndBlockingRaises) {
  // With nothing bound, the refusal is looked for on stderr and not in the log capture.
  testing::internal::CaptureStderr();
  bool ran = false;
  Dispatcher::Enqueue([&] { ran = true; });
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_NE(stderrText.find("[OrvaneSDK] dispatcher is not initialized; initialize OrvaneSdkKiln on Kiln main "
                            "thread before callbacks."),
            std::string::npos);
  std::string error;
  // The exception is caught inside the thread, because one that leaves a std::thread function ends
  // the process.
  std::thread([&] {
    try {
      Dispatcher::TryEnqueueBlocking([] {}, 10);
    } catch (const Kiln::InvalidOperationError& e) {
      error = e.what();
    }
  }).join();
  EXPECT_EQ(error, "OrvaneSDK dispatcher is not initialized on Kiln main thread.");

  // Binding later does not bring back the action that was refused earlier.
  Bind();
  Frame();
  EXPECT_FALSE(ran);
}

TEST_F(DispatcherTest, DestroyedDriverStopsQueueingUntilBoundAgain) {
  Bind();
  Kiln::Destroy(Kiln::GameObject::Find(DispatcherDriver::ObjectName));
  Frame();  // freed at the end of the frame
  EXPECT_FALSE(Dispatcher::IsReady());
  // Captured only to keep the expected refusal out of the test output.
  testing::internal::CaptureStderr();
  bool ran = false;
  Dispatcher::Enqueue([&] { ran = true; });
  testing::internal::GetCapturedStderr();
  // A new driver starts without the action refused while there was none; only work queued after
  // this point runs.
  Bind();
  Frame();
  EXPECT_FALSE(ran);
  Dispatcher::Enqueue([&] { ran = true; });
  Frame();
  EXPECT_TRUE(ran);
}

// Several SDK threads enqueue and block while the main loop drains, pauses (no frames) and resumes. Every
// fire-and-forget action runs exactly once; a blocking call that returned true ran exactly once; one that
// timed out may have run only if the main thread had already started it.
TEST_F(DispatcherTest, StressManyThreadsEnqueueAndBlockWhileTheLoopPausesAndResumes) {
  Bind();
  constexpr int Threads = 6;
  constexpr int PerThread = 150;
  std::atomic<int> fired{0};
  std::atomic<int> blockingRan{0};
  std::atomic<int> blockingTrue{0};
  std::atomic<int> blockingFalse{0};
  std::atomic<int> finishedThreads{0};
  std::vector<int> mainOnlyCounter(Threads, 0);  // touched on the main thread only

  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < PerThread; ++i) {
        // t is copied because the action may run after the worker, and the closure that holds its
        // t, are gone.
        Dispatcher::Enqueue([&, t] {
          ++mainOnlyCounter[t];
          ++fired;
        });
        if (i % 3 == 0) {
          // Reached for i = 0, 3, ... 147, which is 50 calls per thread. Even i waits 2 ms and can
          // time out during a 15 ms pause; odd i waits 200 ms and can outlast it.
          const bool ok = Dispatcher::TryEnqueueBlocking(
              [&, t] {
                ++mainOnlyCounter[t];
                ++blockingRan;
              },
              (i % 2 == 0) ? 2 : 200);
          ++(ok ? blockingTrue : blockingFalse);
        }
      }
      ++finishedThreads;
    });
  }

  int frame = 0;
  while (finishedThreads.load() < Threads) {
    // Every 40th frame the "app is in the background" for a while: nothing drains.
    if (++frame % 40 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    Frame();
  }
  for (auto& w : workers) w.join();
  // Runs what was queued after the last frame of the loop but before the workers finished.
  Frame();

  // Rounds PerThread / 3 up, because i = 0 counts too: (150 + 2) / 3 = 50, times 6 threads = 300.
  const int blockingCalls = Threads * ((PerThread + 2) / 3);
  EXPECT_EQ(fired.load(), Threads * PerThread);
  EXPECT_EQ(blockingTrue.load() + blockingFalse.load(), blockingCalls);
  EXPECT_GE(blockingRan.load(), blockingTrue.load());
  EXPECT_LE(blockingRan.load(), blockingCalls);
  int counted = 0;
  for (int c : mainOnlyCounter) counted += c;
  // Each action adds one to a plain int and one to an atomic. Actions overlapping on several
  // threads could lose plain increments, so equal sums support that they ran one at a time.
  EXPECT_EQ(counted, fired.load() + blockingRan.load());
  EXPECT_EQ(Dispatcher::PendingCount(), 0u);
}

}  // namespace
}  // namespace OrvaneSDK::Testing
