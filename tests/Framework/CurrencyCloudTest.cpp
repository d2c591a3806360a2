/*
 * Checks the coins that fly from one UI element to another: an arrival callback for each coin,
 * then one completion callback. The fixture builds a canvas with a start and an end rectangle, and
 * the tests step time forward and count the callbacks. Completion has to come even when there are
 * no coins, or when the target or the overlay is destroyed in mid-flight.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/RectTransform.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

class CurrencyCloudTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the objects below are created in the app it prepares.
    TestApp::SetUp();
    Kiln::GameObject* ui = Kiln::GameObject::Create("UI");
    RectTransform::Ensure(*ui);
    ui->AddComponent<Canvas>();
    ui->AddComponent<CanvasScaler>();
    spawn = Place(*ui, "Reward Label", {0.5f, 0.3f});
    target = Place(*ui, "Coin Panel", {0.8f, 0.95f});
  }
  static RectTransform* Place(Kiln::GameObject& parent, const char* name, Kiln::Vector2 anchor) {
    Kiln::GameObject* object = Kiln::GameObject::Create(name, &parent.GetTransform());
    RectTransform* rect = RectTransform::Ensure(*object);
    // Equal minimum and maximum anchors pin the rectangle to one point of its parent, so the size
    // delta is its actual size.
    rect->SetAnchors(anchor, anchor);
    rect->SetSizeDelta({100.0f, 100.0f});
    return rect;
  }
  RectTransform* spawn = nullptr;
  RectTransform* target = nullptr;
};

TEST_F(CurrencyCloudTest, ReportsEachArrivalThenCompletesOnce) {
  std::vector<int> arrivals;
  std::vector<size_t> arrivalsAtCompletion;
  // Stores how many coins had arrived when completion ran, which proves the order as well as the
  // count.
  CurrencyCloud::SpawnCurrency("Coins", *spawn, *target, 10, [&] { arrivalsAtCompletion.push_back(arrivals.size()); },
                               [&](int index) { arrivals.push_back(index); });
  EXPECT_EQ(CurrencyCloud::FlyingCount(), 10u);
  StepSeconds(0.5);
  EXPECT_LT(arrivals.size(), 10u) << "coins take their time to fly";
  StepSeconds(1.5);
  ASSERT_EQ(arrivals.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(arrivals[static_cast<size_t>(i)], i);
  ASSERT_EQ(arrivalsAtCompletion.size(), 1u) << "one completion";
  EXPECT_EQ(arrivalsAtCompletion[0], 10u) << "after the last arrival";
  EXPECT_EQ(CurrencyCloud::FlyingCount(), 0u);

  // The coins went back to the pool and the next flight reuses them.
  CurrencyCloud::SpawnCurrency("Coins", *spawn, *target, 4, nullptr);
  // The count includes coins in flight: 4 flying and 6 idle make 10, so no new coin was created.
  EXPECT_EQ(CurrencyCloud::PooledCount(), 10u);
}

TEST_F(CurrencyCloudTest, TheCompletionIsNeverLost) {
  int completed = 0;
  CurrencyCloud::SpawnCurrency("Coins", *spawn, *target, 0, [&] { ++completed; });
  // No frame has been stepped, so the callback ran inside the call itself.
  EXPECT_EQ(completed, 1) << "no coins: completes at once";

  // The target goes away mid-flight: coins fly to where it was and the flight still completes.
  CurrencyCloud::SpawnCurrency("Coins", *spawn, *target, 3, [&] { ++completed; });
  StepSeconds(0.3);
  Kiln::Destroy(&target->GetGameObject());
  StepSeconds(2.0);
  EXPECT_EQ(completed, 2);

  // The overlay is destroyed (a scene load) mid-flight: the remaining arrivals and the completion run.
  int arrived = 0;
  // The target was destroyed above, so the spawn point serves as both ends.
  CurrencyCloud::SpawnCurrency("Coins", *spawn, *spawn, 5, [&] { ++completed; }, [&](int) { ++arrived; });
  StepFrames(2);
  Kiln::Destroy(&CurrencyCloud::Instance()->GetGameObject());
  StepFrames(1);
  // Three frames are too few for the flights to finish, so these arrivals come from the overlay's
  // destruction.
  EXPECT_EQ(arrived, 5);
  EXPECT_EQ(completed, 3);
}

}  // namespace
}  // namespace Brindle
