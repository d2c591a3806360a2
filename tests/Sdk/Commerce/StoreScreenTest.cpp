// The store page on its own: a main canvas with the page controller and the store page built as the game
// builds it, over the commerce fixture's ready session and recording SDK.

#include "UI/Screens/UIStore.h"

#include <gtest/gtest.h>

#include "Engine/Clock.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Sdk/Commerce/CommerceFixture.h"

namespace Velmora::Sdk::Testing {
namespace {

using Brindle::UIController;
using Brindle::UIStore;

class StoreScreenTest : public CommerceTest {
 protected:
  void SetUp() override {
    CommerceTest::SetUp();
    page = UIStore::Build(MakeMainCanvas()->GetTransform());
    UIController::Init();
  }
  static StoreOffer Offer(const std::string& productId, int32_t coins, const std::string& layout,
                          const std::string& price = "0.99", std::optional<std::string> description = std::nullopt) {
    StoreOffer offer;
    offer.ProductId = productId;
    offer.PriceUsd = price;
    offer.Layout = layout;
    offer.Description = std::move(description);
    offer.Rewards = {{1, coins}};
    offer.RewardsJson = "{\"1\":" + std::to_string(coins) + "}";
    return offer;
  }
  static void Inject(std::vector<StoreOffer> offers) {
    StoreCatalog catalog;
    catalog.Revision = 1;
    catalog.Source = "remote";
    catalog.Offers = std::move(offers);
    StoreCatalogService::InjectForDiagnostics(catalog);
  }
  size_t Cards() const { return page->SpawnedCards().size(); }

  UIStore* page = nullptr;
};

TEST_F(StoreScreenTest, ACatalogChangeRebuildsTheCardsNextFrameWhileShownAndAtTheNextShowOtherwise) {
  UIController::ShowPage(page);
  EXPECT_EQ(Cards(), 0u);
  Inject({Offer("a", 500, "small"), Offer("b", 1200, "medium")});
  EXPECT_EQ(Cards(), 0u) << "not in the middle of the change";
  StepFrames(1);
  EXPECT_EQ(Cards(), 2u);

  UIController::HidePage(page);
  Inject({Offer("a", 500, "small"), Offer("b", 1200, "medium"), Offer("c", 3000, "big")});
  StepFrames(3);
  EXPECT_EQ(Cards(), 2u) << "a hidden page waits";
  UIController::ShowPage(page);
  EXPECT_EQ(Cards(), 3u);
}

TEST_F(StoreScreenTest, CardsFollowTheirLayoutAndShowTheAmountWithoutACaption) {
  page->bigCardTemplate = nullptr;
  Inject({Offer("a", 500, "small"), Offer("b", 9000, "big"), Offer("c", 1200, "medium", "", "Chest of coins")});
  UIController::ShowPage(page);
  ASSERT_EQ(Cards(), 2u) << "the big offer has no template and is left out";
  const StoreOfferCard* plain = page->SpawnedCards()[0];
  EXPECT_EQ(plain->Offer()->ProductId, "a");
  EXPECT_EQ(plain->descriptionText->text, "x500");
  EXPECT_EQ(plain->priceText->text, "$0.99");
  const StoreOfferCard* captioned = page->SpawnedCards()[1];
  EXPECT_EQ(captioned->Offer()->ProductId, "c");
  EXPECT_EQ(captioned->descriptionText->text, "Chest of coins");
  EXPECT_EQ(captioned->priceText->text, "") << "no price, no sign alone";
}

TEST_F(StoreScreenTest, EveryButtonWaitsWhileAPurchaseIsInProgress) {
  Inject({Offer("a", 500, "small"), Offer("b", 1200, "medium")});
  UIController::ShowPage(page);
  ASSERT_EQ(Cards(), 2u);
  auto buttons = [&] {
    std::vector<bool> interactable;
    for (const StoreOfferCard* card : page->SpawnedCards()) interactable.push_back(card->purchaseButton->Interactable());
    return interactable;
  };
  EXPECT_EQ(buttons(), (std::vector<bool>{true, true}));

  StoreOfferCard* first = page->SpawnedCards()[0];
  first->purchaseButton->Click();
  ASSERT_TRUE(PurchaseService::IsBusy());
  EXPECT_TRUE(first->IsBusy());
  EXPECT_EQ(buttons(), (std::vector<bool>{false, false}));
  page->SpawnedCards()[1]->purchaseButton->Click();
  EXPECT_EQ(FakeNative()->CountOf("startConsumablePurchase"), 1);

  const std::string cpid = PurchaseService::ActiveClientPurchaseId().value_or("");
  PurchaseService::HandleEvent("PurchaseCanceled", "{\"clientPurchaseId\":\"" + cpid + "\",\"productId\":\"a\"}");
  EXPECT_FALSE(first->IsBusy());
  EXPECT_EQ(buttons(), (std::vector<bool>{true, true}));
}

TEST_F(StoreScreenTest, TheFreeRewardCountsDownOnTheLocalClock) {
  Kiln::ScopedFakeClock clock;
  clock->SetLocalOffsetMinutes(60);
  clock->AdvanceSeconds(9 * 3600.0);  // 10:00 local
  UIController::ShowPage(page);
  auto* holder = page->freeOfferView->GetComponent<TimerRewardsHolder>();
  ASSERT_NE(holder, nullptr);
  StepFrames(1);
  EXPECT_EQ(holder->timerText->text, "FREE") << "never claimed";
  ASSERT_TRUE(holder->button->Interactable());
  const int coins = CurrencyController::Get(CurrencyType::Coins);
  holder->button->Click();
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), coins + 100);

  clock->AdvanceSeconds(1);
  StepFrames(1);
  EXPECT_EQ(holder->timerText->text, "3:59:59");
  EXPECT_FALSE(holder->button->Interactable());
  clock->AdvanceSeconds(3 * 3600.0 + 59 * 60.0 + 57);
  StepFrames(1);
  EXPECT_EQ(holder->timerText->text, "00:02") << "the hours go once under an hour is left";
  clock->AdvanceSeconds(3);  // past 14:00
  StepFrames(1);
  EXPECT_EQ(holder->timerText->text, "FREE");
  EXPECT_TRUE(holder->button->Interactable());

  // The device clock set forward makes it available early.
  holder->button->Click();
  clock->SetLocalOffsetMinutes(60 + 5 * 60);
  StepFrames(1);
  EXPECT_EQ(holder->timerText->text, "FREE");
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
