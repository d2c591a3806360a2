// The store, end to end through the emulator and only by taps: the store opens from the menu, a coin pack is
// bought (the platform's confirmation answered by the profile), "Payment successful" shows and the coins
// arrive; the same verification delivered again after a restart grants nothing; a pending purchase grants
// nothing until it is verified; a refused catalog request leaves the shipped catalog on the page; and a
// cached newer revision is never replaced by an older one. Screenshots of the store, the busy card and the
// toast are kept in the data directory's shots folder (VELMORA_KEEP_SHOTS keeps them after the test).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "App/GameDriver.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/SdkToast.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIStore.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Velmora {
namespace {

namespace fs = std::filesystem;

std::string Profile(const std::string& extra) {
  return R"({"accounts":[{"userId":"store-player","displayName":"Store Player"}],"terms":{"mode":"auto","version":"1"},
    "products":[
      {"id":"velmora.coins.small","priceUsd":"0.99","reward":{"coins":500},"serverReward":{},"layout":"small",
       "description":"Handful of coins"},
      {"id":"velmora.coins.medium","priceUsd":"4.99","reward":{"coins":3000},"serverReward":{},"layout":"medium",
       "description":"Pile of coins","pending":true},
      {"id":"velmora.coins.big","priceUsd":"9.99","reward":{"coins":7000},"serverReward":{},"layout":"big",
       "description":"Chest of coins"}],
    "delaysMs":{"purchase":30,"verify":400,"catalog":10})" +
         extra + "}";
}

class StoreScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("velmora-store-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data");
  }
  void TearDown() override {
    if (std::getenv("VELMORA_KEEP_SHOTS") == nullptr) fs::remove_all(root);
  }
  std::string WriteProfile(const std::string& name, const std::string& extra) {
    const std::string path = (root / name).string();
    std::ofstream(path) << Profile(extra);
    return path;
  }
  std::string DataDir() const { return (root / "data").string(); }
  static int Coins() { return CurrencyController::Get(CurrencyType::Coins); }
  // Runs frames for a while of real time, so the emulator's own delays pass.
  static bool Wait(GameDriver& game, const std::function<bool()>& done, int seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      game.Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  static bool ToastShows(const std::string& text) {
    Brindle::Toast* toast = Brindle::Toast::Instance();
    if (toast == nullptr) return false;
    for (const auto* list : {&toast->Queue().Visible(), &toast->Queue().Pending()}) {
      for (const auto& entry : *list) {
        if (entry->DisplayText() == text) return true;
      }
    }
    return false;
  }
  static Brindle::UIStore* OpenStore(GameDriver& game) {
    auto* menu = Brindle::UIController::GetPage<UIMainMenu>();
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr || !game.Tap(menu->storeButton.button.Get())) return nullptr;
    auto* store = Brindle::UIController::GetPage<Brindle::UIStore>();
    game.StepUntil([&] { return store != nullptr && store->IsPageDisplayed() && !store->SpawnedCards().empty(); }, 120);
    game.Step(30);  // the cards' appear animation
    return store;
  }
  static Sdk::StoreOfferCard* Card(Brindle::UIStore* store, const std::string& productId) {
    for (Sdk::StoreOfferCard* card : store->SpawnedCards()) {
      if (card->Offer() && card->Offer()->ProductId == productId) return card;
    }
    return nullptr;
  }
  fs::path root;
};

TEST_F(StoreScenarioTest, ACoinPackIsBoughtByTapsAndItsReplayAfterARestartGrantsNothing) {
  const std::string profile = WriteProfile("profile.json", R"(,"loseFinishAcknowledgement":true)");
  int coinsAfter = 0;
  {
    GameDriver game(DataDir(), 540, 960, profile);
    const int before = Coins();
    Brindle::UIStore* store = OpenStore(game);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->SpawnedCards().size(), 3u);
    game.Screenshot("store");
    Sdk::StoreOfferCard* small = Card(store, "velmora.coins.small");
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(game.Tap(small->purchaseButton.Get()));
    game.Step(2);
    EXPECT_TRUE(small->IsBusy());
    for (Sdk::StoreOfferCard* card : store->SpawnedCards()) EXPECT_FALSE(card->purchaseButton->Interactable());
    game.Screenshot("store-busy-card");
    ASSERT_TRUE(Wait(game, [&] { return Coins() == before + 500; }));
    EXPECT_TRUE(ToastShows(Sdk::SdkToast::PaymentSuccess));
    game.Screenshot("store-payment-successful");
    EXPECT_TRUE(Wait(game, [&] { return !small->IsBusy() && small->purchaseButton->Interactable(); }, 3));
    coinsAfter = Coins();
  }
  // The platform lost the finish and delivers the same verification at the next start.
  GameDriver again(DataDir(), 540, 960, profile);
  EXPECT_EQ(Coins(), coinsAfter);
  Wait(again, [] { return false; }, 2);
  EXPECT_EQ(Coins(), coinsAfter);
  EXPECT_TRUE(Sdk::HostJournal::All("purchase").empty());
}

TEST_F(StoreScenarioTest, APendingPurchaseGrantsNothingUntilItIsVerified) {
  GameDriver game(DataDir(), 540, 960, WriteProfile("profile.json", ""));
  const int before = Coins();
  Brindle::UIStore* store = OpenStore(game);
  ASSERT_NE(store, nullptr);
  Sdk::StoreOfferCard* medium = Card(store, "velmora.coins.medium");
  ASSERT_NE(medium, nullptr);
  ASSERT_TRUE(game.Tap(medium->purchaseButton.Get()));
  // Pending: the store is free again, the journal holds the promise, nothing is paid.
  ASSERT_TRUE(Wait(game, [] {
    auto entries = Sdk::HostJournal::All("purchase");
    return !entries.empty() && entries[0]->state == "pending";
  }));
  EXPECT_EQ(Coins(), before);
  ASSERT_TRUE(Wait(game, [&] { return Coins() == before + 3000; }));
  EXPECT_TRUE(Sdk::HostJournal::All("purchase").empty());
}

TEST_F(StoreScenarioTest, ARefusedCatalogShowsTheShippedOneAndACachedRevisionOutranksAnOlderAnswer) {
  {
    GameDriver game(DataDir(), 540, 960,
                    WriteProfile("refused.json", R"(,"failures":{"catalog":{"httpStatus":503,"errorCode":"DOWN"}})"));
    Brindle::UIStore* store = OpenStore(game);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Sdk::StoreCatalogService::Current().Source, "fallback");
    EXPECT_EQ(store->SpawnedCards().size(), 3u);
  }
  {
    GameDriver game(DataDir(), 540, 960, WriteProfile("newer.json", R"(,"catalogRevision":5)"));
    ASSERT_TRUE(Wait(game, [] { return Sdk::StoreCatalogService::Describe() == "remote:5:3"; }));
  }
  GameDriver game(DataDir(), 540, 960, WriteProfile("older.json", R"(,"catalogRevision":3)"));
  Brindle::UIStore* store = OpenStore(game);
  ASSERT_NE(store, nullptr);
  Wait(game, [] { return false; }, 1);
  EXPECT_EQ(Sdk::StoreCatalogService::Describe(), "cache:5:3");
}

}  // namespace
}  // namespace Velmora
