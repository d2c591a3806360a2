#include <gtest/gtest.h>

#include "Engine/GameObject.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Text.h"
#include "Progression/LivesData.h"
#include "ProgressionFixture.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/LivesIndicator.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"
#include "UI/Screens/UIAddLivesPanel.h"

namespace Velmora {
namespace {

class LivesWidgetsTest : public Testing::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    // 199 is one coin short of the 200 a life costs, so the first purchase fails at the boundary.
    CurrencyController::Init(*CoinsDatabase(199));
    LivesSystem::Init(LivesData{});
    Kiln::GameObject* canvas = Kiln::GameObject::Create("Main Canvas");
    canvas->AddComponent<Brindle::Canvas>();
    canvas->AddComponent<Brindle::UIController>();
    Kiln::GameObject* page = Kiln::GameObject::Create("Add Lives", &canvas->GetTransform());
    page->AddComponent<Brindle::Canvas>();
    panel = page->AddComponent<UIAddLivesPanel>();
    panel->buyLifeButton = Kiln::GameObject::Create("Buy", &page->GetTransform())->AddComponent<Brindle::Button>();
    panel->livesAmountText = Kiln::GameObject::Create("Lives", &page->GetTransform())->AddComponent<Brindle::Text>();
    panel->timeText = Kiln::GameObject::Create("Time", &page->GetTransform())->AddComponent<Brindle::Text>();
    panel->lifePriceText = Kiln::GameObject::Create("Price", &page->GetTransform())->AddComponent<Brindle::Text>();
    // Runs last, once the canvas, the page and the panel's references exist. The price text is
    // already filled afterwards, before the panel is shown.
    Brindle::UIController::Init();
  }
  bool ToastShown(const std::string& text) {
    if (Brindle::Toast::Instance() == nullptr) return false;
    auto& queue = Brindle::Toast::Instance()->Queue();
    // A toast may still be waiting behind another one, so both the visible and the pending entries
    // are searched.
    for (const auto* list : {&queue.Visible(), &queue.Pending()}) {
      for (const auto& entry : *list) {
        if (entry->DisplayText() == text) return true;
      }
    }
    return false;
  }
  UIAddLivesPanel* panel = nullptr;
};

TEST_F(LivesWidgetsTest, BuyingALifeCostsTwoHundredCoinsAndIsHiddenWhenFull) {
  RecordSounds();
  EXPECT_EQ(panel->lifePriceText->text, "200");
  UIAddLivesPanel::Show();
  StepFrames(2);
  EXPECT_FALSE(panel->buyLifeButton->GetGameObject().ActiveSelf()) << "at 5 lives there is nothing to buy";

  LivesSystem::TakeLife(1);
  // No frames are stepped between TakeLife and these checks: the open panel must redraw from the
  // status change itself.
  EXPECT_TRUE(panel->buyLifeButton->GetGameObject().ActiveSelf());
  EXPECT_EQ(panel->timeText->text, "20:00");
  panel->BuyLife();
  StepFrames(2);
  EXPECT_TRUE(ToastShown("Not enough coins"));
  EXPECT_EQ(LivesSystem::Lives(), 4);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 199);
  EXPECT_EQ(sounds, std::vector<std::string>{"Button"}) << "the press is heard also when coins are short";

  // Exactly the price is enough: 200 coins become 0 and 4 lives become 5, which hides the button
  // again.
  CurrencyController::Set(CurrencyType::Coins, 200);
  panel->BuyLife();
  EXPECT_EQ(LivesSystem::Lives(), 5);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 0);
  EXPECT_FALSE(panel->buyLifeButton->GetGameObject().ActiveSelf());
  EXPECT_EQ(panel->livesAmountText->text, "5");
  // Calls the handler directly although the button is hidden, so the full-lives check has to sit
  // in BuyLife itself. The sound list stays at two entries.
  panel->BuyLife();
  EXPECT_EQ(sounds, (std::vector<std::string>{"Button", "Button"})) << "a press with nothing to buy is ignored";
}

TEST_F(LivesWidgetsTest, IndicatorShowsFullTheCountdownOrTheInfinitePeriod) {
  Kiln::GameObject* object = Kiln::GameObject::Create("Lives Indicator");
  auto* indicator = object->AddComponent<LivesIndicator>();
  indicator->livesCountText = Kiln::GameObject::Create("Count", &object->GetTransform())->AddComponent<Brindle::Text>();
  indicator->durationText = Kiln::GameObject::Create("Duration", &object->GetTransform())->AddComponent<Brindle::Text>();
  indicator->addButton = Kiln::GameObject::Create("Add", &object->GetTransform())->AddComponent<Brindle::Button>();
  indicator->infinityImage = Kiln::GameObject::Create("Infinity", &object->GetTransform());
  // The first frame comes after the references are assigned, so the indicator starts with all of
  // them in place.
  StepFrames(1);
  EXPECT_TRUE(indicator->AddButtonEnabled());
  EXPECT_EQ(indicator->durationText->text, "FULL!");
  EXPECT_EQ(indicator->livesCountText->text, "5");

  // The countdown begins at a full span, because the timer starts with the first life missing from
  // a full count.
  LivesSystem::TakeLife(2);
  EXPECT_EQ(indicator->durationText->text, "20:00");
  EXPECT_EQ(indicator->livesCountText->text, "3");

  LivesSystem::EnableInfiniteMode(3600);
  StepFrames(1);
  EXPECT_TRUE(indicator->infinityImage->ActiveSelf());
  EXPECT_FALSE(indicator->livesCountText->GetGameObject().ActiveSelf());
  EXPECT_FALSE(indicator->addButton->GetGameObject().ActiveSelf());
  EXPECT_EQ(indicator->durationText->text, "01:00:00");

  // The infinite period hid the button, so it is activated again before the click.
  indicator->addButton->GetGameObject().SetActive(true);
  indicator->addButton->Click();
  StepFrames(1);
  EXPECT_TRUE(UIAddLivesPanel::IsOpened()) << "the add button opens the panel";
}

TEST_F(LivesWidgetsTest, CoinsPanelFollowsTheWallet) {
  Kiln::GameObject* object = Kiln::GameObject::Create("Coins");
  auto* coins = object->AddComponent<CurrencyUIPanelSimple>();
  coins->text = Kiln::GameObject::Create("Amount", &object->GetTransform())->AddComponent<Brindle::Text>();
  coins->Init();
  EXPECT_EQ(coins->text->text, "199");
  CurrencyController::Add(CurrencyType::Coins, 1301);
  EXPECT_EQ(coins->text->text, "1.5K");
  coins->Disable();
  CurrencyController::Add(CurrencyType::Coins, 1000);
  EXPECT_EQ(coins->text->text, "1.5K") << "a disabled panel stops redrawing";
  coins->Activate();
  EXPECT_EQ(coins->text->text, "2.5K") << "activated again, it shows what the wallet holds now";
  CurrencyController::Add(CurrencyType::Coins, 500);
  EXPECT_EQ(coins->text->text, "3K");
  coins->SetAmount(2500, false);
  EXPECT_EQ(coins->text->text, "2500");
}

}  // namespace
}  // namespace Velmora
