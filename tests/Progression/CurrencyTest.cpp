/*
 * Checks the coin wallet from the save record up to the screen: default amounts, change events,
 * the coin toast, the int32 limits, number formatting, a one-time offer and rewards paid by flying
 * coins. The controllers are static, so the fixture initialises the currency system with a default
 * of 150 coins before each test, and the amounts expected below build on that number. Saves,
 * toasts and flights are observed at chosen moments by saving at once or stepping frames.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Progression/CurrencyAmount.h"
#include "Progression/CurrencyHelper.h"
#include "Progression/CurrencyPriceButton.h"
#include "Progression/CurrencyReward.h"
#include "Progression/CurrencyRewardsHolder.h"
#include "ProgressionFixture.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/HostSdkSave.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Velmora {
namespace {

class CurrencyTest : public Testing::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    database = CoinsDatabase(150);
    CurrencyController::Init(*database);
  }
  // Collects the coin-gain toasts, told apart from others by their merge key. Visible and pending
  // entries both count, because a toast may still be waiting for its turn, and a missing Toast
  // instance simply means none. The queue owns the entries, so the pointers should not be kept
  // once an entry can have left it.
  std::vector<const Brindle::ToastQueue::Entry*> CoinToasts() {
    std::vector<const Brindle::ToastQueue::Entry*> found;
    if (Brindle::Toast::Instance() == nullptr) return found;
    auto& queue = Brindle::Toast::Instance()->Queue();
    for (const auto* list : {&queue.Visible(), &queue.Pending()}) {
      for (const auto& entry : *list) {
        if (entry->Options.MergeKey == std::string(CurrencyController::CoinGainMergeKey)) found.push_back(entry.get());
      }
    }
    return found;
  }
  // GetCurrency returns the entry objects of the database itself, so the fixture holds on to the
  // database for the whole test.
  std::shared_ptr<CurrencyDatabase> database;
};

TEST_F(CurrencyTest, NewPlayerGetsTheDefaultAmountWrittenIntoTheRecord) {
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 150);
  auto record = SaveController::GetSaveObject<Currency::Save>("currency:0");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->amount, 150) << "the -1 of a new record is replaced, so the default is granted once";

  // A record spent down to 0 stays at 0 across a reload.
  CurrencyController::Set(CurrencyType::Coins, 0);
  // Only -1 marks a new record, so the reload must not take 0 for one and grant the 150 again.
  CurrencyController::ReloadFromSave();
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 0);
}

TEST_F(CurrencyTest, WalletStampAndDirtyFlagFollowTheChangeAndTheProjection) {
  enum class Op { Add, Substract, Set };
  struct Case {
    const char* name;
    bool inProjection;
    Op op;
    int32_t amount;
    bool stamps;
    bool dirties;
  };
  // The stamp moves only for a non-zero Add or Substract outside a projection. Outside one, each
  // operation asks for a save, even one of zero; inside a projection neither happens.
  const Case cases[] = {
      {"add outside", false, Op::Add, 50, true, true},
      {"add zero", false, Op::Add, 0, false, true},
      {"subtract outside", false, Op::Substract, 20, true, true},
      {"subtract zero", false, Op::Substract, 0, false, true},
      {"set never stamps", false, Op::Set, 70, false, true},
      {"add inside a projection", true, Op::Add, 50, false, false},
      {"subtract inside a projection", true, Op::Substract, 20, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = Sdk::HostSaveStore::State();
    ASSERT_NE(state, nullptr);
    // Every row starts from the same state: a known stamp, written before the save so that the
    // dirty flag is clear when the operation runs.
    state->walletUpdatedAt = 1000;
    SaveController::SaveImmediate();
    ASSERT_FALSE(SaveController::IsSaveRequired());
    // Moving the clock makes the expected stamp the time of this row and not that of an earlier
    // one.
    Clock().AdvanceMs(5000);

    if (c.inProjection) SaveController::BeginSnapshotProjection();
    if (c.op == Op::Add) CurrencyController::Add(CurrencyType::Coins, c.amount);
    if (c.op == Op::Substract) CurrencyController::Substract(CurrencyType::Coins, c.amount);
    if (c.op == Op::Set) CurrencyController::Set(CurrencyType::Coins, c.amount);
    // The projection is closed before the checks, so ending it must not mark the save as dirty
    // either.
    if (c.inProjection) SaveController::EndSnapshotProjection();

    EXPECT_EQ(state->walletUpdatedAt != 1000, c.stamps);
    if (c.stamps) {
      EXPECT_EQ(state->walletUpdatedAt, Clock().UtcNowUnixMs());
    }
    EXPECT_EQ(SaveController::IsSaveRequired(), c.dirties);
  }
}

TEST_F(CurrencyTest, ChangeEventsCarryTheSignedDifferenceAndCoinGainsMergeIntoOneToast) {
  std::vector<int32_t> own;
  std::vector<int32_t> global;
  Currency& coins = CurrencyController::GetCurrency(CurrencyType::Coins);
  coins.OnCurrencyChanged.Add([&](Currency&, int32_t difference) { own.push_back(difference); });
  int id = CurrencyController::SubscribeGlobalCallback([&](Currency&, int32_t difference) { global.push_back(difference); });

  // A zero gain still raises the event with a difference of 0; only the toast is left out.
  CurrencyController::Add(CurrencyType::Coins, 0);
  EXPECT_TRUE(CoinToasts().empty()) << "a zero gain shows no toast";
  CurrencyController::Add(CurrencyType::Coins, 50);
  CurrencyController::Add(CurrencyType::Coins, 50);
  // Gives the queue frames to run in, so the merged toast is read after it has been handled.
  StepFrames(2);
  auto toasts = CoinToasts();
  ASSERT_EQ(toasts.size(), 1u) << "two quick gains fold into one toast";
  EXPECT_EQ(toasts[0]->Amount, 100);
  EXPECT_EQ(toasts[0]->DisplayText(), "coin +100");

  // 150 + 50 + 50 - 300 = -50.
  CurrencyController::Substract(CurrencyType::Coins, 300);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), -50) << "the wallet never clamps; callers test first";
  CurrencyController::Set(CurrencyType::Coins, 10);
  CurrencyController::UnsubscribeGlobalCallback(id);
  CurrencyController::Add(CurrencyType::Coins, 1);

  // Set reports 0 although the wallet went from -50 to 10, so a listener that needs the amount has
  // to read it from the currency. The global list lacks the final 1 because that listener was
  // removed before it.
  EXPECT_EQ(own, (std::vector<int32_t>{0, 50, 50, -300, 0, 1}));
  EXPECT_EQ(global, (std::vector<int32_t>{0, 50, 50, -300, 0}));
  EXPECT_EQ(CoinToasts().size(), 1u);
}

TEST_F(CurrencyTest, SumsBeyondTheInt32RangeStopAtItsEdgeInsteadOfWrapping) {
  constexpr int32_t Max = std::numeric_limits<int32_t>::max();
  constexpr int32_t Min = std::numeric_limits<int32_t>::min();
  // A restored save can hold any amount; the next reward or price must not flip its sign.
  CurrencyController::Set(CurrencyType::Coins, Max - 10);
  // Only 10 of the 50 fit, yet the result is true because the amount changed. The next call
  // changes nothing and returns false.
  EXPECT_TRUE(CurrencyController::AddWithoutNotify(CurrencyType::Coins, 50));
  EXPECT_FALSE(CurrencyController::AddWithoutNotify(CurrencyType::Coins, 100)) << "nothing more fits";
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), Max);
  // The notifying Add stops at the same edge as AddWithoutNotify.
  CurrencyController::Add(CurrencyType::Coins, Max);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), Max);

  // One above the minimum, so a subtraction of 50 can take only 1.
  CurrencyController::Set(CurrencyType::Coins, Min + 1);
  CurrencyController::Substract(CurrencyType::Coins, 50);
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), Min);
}

TEST_F(CurrencyTest, FormatAbbreviatesWithTheSuffixTable) {
  struct Case {
    int64_t value;
    const char* text;
  };
  // The abbreviated part is cut and not rounded, as 999999 gives 999K and not 1M, and trailing
  // zeros are dropped: 1050 gives 1.05K but 1500 gives 1.5K. Negative numbers stay in full. Qa is
  // the last suffix, so larger values simply get more digits in front of it.
  const Case cases[] = {
      {0, "0"},          {999, "999"},       {-1500, "-1500"},         {1000, "1K"},
      {1050, "1.05K"},   {1500, "1.5K"},     {10500, "10.5K"},         {12345, "12.3K"},
      {100000, "100K"},  {123456, "123K"},   {999999, "999K"},         {1000000, "1M"},
      {2500000, "2.5M"}, {1000000000, "1B"}, {1000000000000LL, "1T"},  {1000000000000000LL, "1Qa"},
      {2000000000000000000LL, "2000Qa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CurrencyHelper::Format(c.value), c.text);
    // The 32-bit call must give the same text. Larger values are left out because the cast would
    // change them.
    if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
      EXPECT_EQ(CurrencyHelper::Format(static_cast<int32_t>(c.value)), c.text);
    }
  }
  EXPECT_EQ(CurrencyController::FormatCoinGain(1500), "coin +1.5K");
  EXPECT_EQ((CurrencyAmount{CurrencyType::Coins, 120}.GetTextWithIcon()), "<sprite name=Coins>120");
}

TEST_F(CurrencyTest, DuplicateEntriesAreLoggedAndUnknownTypesRefused) {
  // The fixture has already initialised the controller, so it is emptied before another database
  // goes in.
  CurrencyController::UnloadStatic();
  auto twice = CoinsDatabase(10);
  twice->currencies.push_back(CoinsDatabase(99)->currencies[0]);
  CurrencyController::Init(*twice);
  EXPECT_TRUE(Logs().Contains(Kiln::LogLevel::Error, "[Currency Syste]: Currency with type Coins added to database twice!"));
  EXPECT_EQ(&CurrencyController::GetCurrency(CurrencyType::Coins), twice->currencies[0].get())
      << "the first entry stays the reachable one";
  EXPECT_EQ(twice->currencies[1]->GetSave(), twice->currencies[0]->GetSave()) << "the later one still gets the record";
  // An unknown type and a controller that is not initialised raise different errors. After the
  // unload even Coins, a valid type, gets the second one.
  EXPECT_THROW(CurrencyController::Get(static_cast<CurrencyType>(7)), Kiln::ArgumentError);
  CurrencyController::UnloadStatic();
  EXPECT_THROW(CurrencyController::Get(CurrencyType::Coins), Kiln::InvalidOperationError);
}

TEST_F(CurrencyTest, ReloadFromSaveBindsTheReplacedRecordAndTellsListeners) {
  CurrencyController::Add(CurrencyType::Coins, 500);
  std::vector<int32_t> seen;
  CurrencyController::SubscribeGlobalCallback([&](Currency&, int32_t difference) { seen.push_back(difference); });
  SaveController::ClearInMemoryProjection();  // the containers a snapshot would replace
  CurrencyController::ReloadFromSave();
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 150) << "a record missing from the new save is new";
  // The wallet fell from 650 to 150, yet the reload reports a difference of 0. Listeners are told
  // to read the amount again, not how far it moved.
  EXPECT_EQ(seen, std::vector<int32_t>{0});
}

TEST_F(CurrencyTest, RewardsHolderSellsItsRewardsOnceAndStaysHiddenAfterwards) {
  // Builds the same offer each time: 40 coins for 100, with the button on a child object. All
  // fields are set before Setup, which also hides the offer if its save says it was bought.
  auto build = [] {
    Kiln::GameObject* object = Kiln::GameObject::Create("Offer");
    auto* holder = object->AddComponent<CurrencyRewardsHolder>();
    auto* reward = object->AddComponent<CurrencyReward>();
    CurrencyReward::Entry entry;
    entry.amount = 40;
    reward->currencies.push_back(entry);
    auto* button = Kiln::GameObject::Create("Price", &object->GetTransform())->AddComponent<CurrencyPriceButton>();
    holder->rewardID = "starter";
    holder->price = {CurrencyType::Coins, 100};
    holder->currencyButton = button;
    holder->disableAfterPurchase = true;
    holder->Setup();
    return holder;
  };
  RecordSounds();
  // One coin short of the price; the second attempt below has exactly 100, so both sides of the
  // limit are tested.
  CurrencyController::Set(CurrencyType::Coins, 99);
  CurrencyRewardsHolder* holder = build();
  holder->currencyButton->OnPressed();
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 99) << "not enough coins: nothing taken, nothing given";
  EXPECT_FALSE(holder->BoughtSave()->Value());

  CurrencyController::Set(CurrencyType::Coins, 100);
  holder->currencyButton->OnPressed();
  // 100 - 100 + 40 = 40: the price is taken and the reward paid in the same press.
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 40);
  // The save key contains the rewardID, so the offer built again below under the same ID finds
  // this purchase. Changing an ID would make a bought offer count as new.
  EXPECT_TRUE(SaveController::GetSaveObject<SimpleBoolSave>("CurrencyProduct_starter")->Value());
  EXPECT_FALSE(holder->GetGameObject().ActiveSelf());
  EXPECT_EQ(sounds, (std::vector<std::string>{"Button", "Button"})) << "every press is heard, bought or not";

  CurrencyRewardsHolder* again = build();
  EXPECT_FALSE(again->GetGameObject().ActiveSelf()) << "a bought one-time offer is hidden when the screen is built again";
}

// A coin reward paid with the flying-coins cloud on a small canvas.
class CloudRewardTest : public CurrencyTest {
 protected:
  void SetUp() override {
    CurrencyTest::SetUp();
    CurrencyController::SubscribeGlobalCallback([this](Currency&, int32_t difference) { changes.push_back(difference); });
  }
  // Builds a reward whose coins fly between two boxes on a canvas, and keeps its amount label for
  // the tests to read.
  CurrencyReward* Build(int32_t amount) {
    Kiln::GameObject* canvasObject = Kiln::GameObject::Create("Canvas");
    canvasObject->AddComponent<Brindle::Canvas>();
    Brindle::RectTransform::Ensure(*canvasObject);
    auto box = [&](const char* name, Kiln::Vector2 at) {
      Kiln::GameObject* object = Kiln::GameObject::Create(name, &canvasObject->GetTransform());
      auto* rect = Brindle::RectTransform::Ensure(*object);
      rect->SetAnchors({0, 0}, {0, 0});
      rect->SetAnchoredPosition(at);
      rect->SetSizeDelta({100, 100});
      return rect;
    };
    Kiln::GameObject* owner = Kiln::GameObject::Create("Reward");
    auto* reward = owner->AddComponent<CurrencyReward>();
    label = Kiln::GameObject::Create("Amount", &owner->GetTransform())->AddComponent<Brindle::Text>();
    // The entry is filled by position, so a change to the order of its fields has to be followed
    // here.
    reward->currencies.push_back({CurrencyType::Coins, amount, nullptr, label, "x{0}", true});
    reward->spawnCurrencyCloud = true;
    reward->cloudElementsAmount = 5;
    reward->currencyCloudSpawnPoint = box("From", {100, 100});
    reward->currencyCloudTargetPoint = box("To", {800, 1700});
    // Called last, when the entry and the cloud settings are complete. It also writes the label,
    // putting the formatted amount in place of {0}.
    reward->Init();
    return reward;
  }
  Brindle::Text* label = nullptr;
  std::vector<int32_t> changes;
};

TEST_F(CloudRewardTest, WalletHoldsTheCoinsAtOnceAndScreensHearOfThemWhenTheyLand) {
  CurrencyReward* reward = Build(1500);
  EXPECT_EQ(label->text, "x1.5K");
  // Clears the dirty flag, so that the save required below can come only from ApplyReward.
  SaveController::SaveImmediate();
  reward->ApplyReward();
  // 150 + 1500, checked before any frame has run: the payment does not wait for the flight.
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 1650);
  EXPECT_TRUE(SaveController::IsSaveRequired());
  StepFrames(3);
  EXPECT_GT(Brindle::CurrencyCloud::FlyingCount(), 0u);
  EXPECT_TRUE(changes.empty()) << "the panels count up when the coins land, not before";
  EXPECT_TRUE(CoinToasts().empty());
  StepSeconds(2.0);
  // One event for the whole sum, although the cloud has five elements.
  EXPECT_EQ(changes, std::vector<int32_t>{1500});
  ASSERT_EQ(CoinToasts().size(), 1u);
  // Unchanged since the start of the flight, so the landing only tells listeners and does not pay
  // a second time.
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 1650);
}

TEST_F(CloudRewardTest, AFlightCutShortLosesNothing) {
  // The cloud's overlay goes with its scene: the landing is told at once, the wallet is already right.
  Build(500)->ApplyReward();
  // Lets the flight begin, so that there is a cloud to destroy while the coins are still in the
  // air.
  StepFrames(2);
  ASSERT_NE(Brindle::CurrencyCloud::Instance(), nullptr);
  Kiln::Destroy(&Brindle::CurrencyCloud::Instance()->GetGameObject());
  StepFrames(2);
  EXPECT_EQ(changes, std::vector<int32_t>{500});
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 650);

  // The process dies mid-flight after the autosave wrote the wallet: the coins are there at the next start.
  Build(300)->ApplyReward();
  // The second reward is also in the air when the save is written, and that save is what the
  // restart reads.
  StepFrames(2);
  SaveController::SaveImmediate();
  KillAndRestart();
  CurrencyController::Init(*CoinsDatabase(150));
  // 150 + 500 + 300 = 950. The default of 150 passed to Init is not granted, because the saved
  // record already holds an amount.
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 950);
}

}  // namespace
}  // namespace Velmora
