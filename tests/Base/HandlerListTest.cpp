#include "Base/HandlerList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace Velmora::Sdk {
namespace {

using Callback = void (*)(std::vector<int>&);
void One(std::vector<int>& seen) { seen.push_back(1); }
void Two(std::vector<int>& seen) { seen.push_back(2); }

TEST(HandlerListTest, RemovesByTokenOrByValueAndRaisesInOrder) {
  HandlerList<Callback> list;
  const auto first = list.Add(&One);
  list.Add(&Two);
  list.Add(&One);
  std::vector<int> seen;
  list.Invoke(seen);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));

  EXPECT_TRUE(list.Remove(first));
  EXPECT_FALSE(list.Remove(first)) << "a token removes once";
  EXPECT_TRUE(list.Remove(&Two));
  EXPECT_FALSE(list.Remove(&Two));
  EXPECT_EQ(list.Count(), 1u);

  // A snapshot taken before a change keeps what it saw.
  const auto before = list.Snapshot();
  list.Clear();
  EXPECT_EQ(before->size(), 1u);
  EXPECT_TRUE(list.Empty());
}

// Subscribers come and go on other threads while the list is raised: every raise sees a whole list, and every
// subscription still held at the end is there exactly once.
TEST(HandlerListTest, ChangesFromOtherThreadsWhileRaisingLoseNothing) {
  HandlerList<std::function<void()>> list;
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  std::thread raiser([&] {
    while (!stop.load()) list.Invoke();
  });
  std::vector<std::thread> changers;
  for (int t = 0; t < 4; ++t) {
    changers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        const auto token = list.Add([&] { ++calls; });
        if (i % 2 == 0) EXPECT_TRUE(list.Remove(token));
      }
    });
  }
  for (std::thread& changer : changers) changer.join();
  stop = true;
  raiser.join();
  EXPECT_EQ(list.Count(), 4u * 250u);
  calls = 0;
  list.Invoke();
  EXPECT_EQ(calls.load(), 1000);
}

}  // namespace
}  // namespace Velmora::Sdk
