// The store, end to end through the emulator and only by taps: the store opens from the menu, a coin pack is
// bought (the platform's confirmation answered by the profile), "Payment successful" shows and the coins
// arrive; the same verification delivered again after a restart grants nothing; a pending purchase grants
// nothing until it is verified; a refused catalog request leaves the shipped catalog on the page; and a
// cached newer revision is never replaced by an older one. Screenshots of the store, the busy card and the
// toast are kept in the data directory's shots folder (VELMORA_KEEP_SHOTS keeps them after the test).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "App/GameDriver.h"
#include "Base/HostAtomicFile.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/ScrollRect.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Save/SaveController.h"
#include "Sdk/Emulator/EmulatorState.h"
#include "Sdk/Emulator/HostSdkEmulator.h"
#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/SdkToast.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIStore.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"
#include "Support/ToastTexts.h"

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
    return ::Velmora::Testing::ToastShownOrWaiting(text);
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
    // A slower verification keeps the card busy for longer than two slow frames of a loaded machine.
    ASSERT_NE(Sdk::HostSdkEmulator::Active(), nullptr);
    Sdk::HostSdkEmulator::Active()->AddExtraDelay("verify", 1500);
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
  // The verification takes a few seconds here, so the pending state lasts for many frames even where a frame
  // is slow (a sanitizer on a loaded machine ran pending and verified within one).
  ASSERT_NE(Sdk::HostSdkEmulator::Active(), nullptr);
  Sdk::HostSdkEmulator::Active()->AddExtraDelay("verify", 3000);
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

// A catalog longer than the page: the view scrolls by drag, what is scrolled out of it cannot be tapped, a drag
// that starts on a price button buys nothing, and a card brought into view is bought by a plain tap.
TEST_F(StoreScenarioTest, ALongCatalogScrollsByDragAndOnlyWhatIsInViewTakesTaps) {
  std::string products;
  for (int i = 1; i <= 9; ++i) {
    const char* layout = i % 3 == 0 ? "big" : i % 3 == 1 ? "small" : "medium";
    products += std::string(products.empty() ? "" : ",") + R"({"id":"velmora.coins.pack)" + std::to_string(i) +
                R"(","priceUsd":")" + std::to_string(i) + R"(.99","reward":{"coins":)" + std::to_string(i * 1000) +
                R"(},"serverReward":{},"layout":")" + layout + R"(","description":"Pack )" + std::to_string(i) + R"("})";
  }
  const std::string profile = (root / "long.json").string();
  std::ofstream(profile) << R"({"accounts":[{"userId":"store-player","displayName":"Store Player"}],)"
                         << R"("terms":{"mode":"auto","version":"1"},"products":[)" << products
                         << R"(],"delaysMs":{"purchase":30,"verify":200,"catalog":10}})";
  for (const auto& [width, height] : {std::pair{1080, 2400}, std::pair{1536, 2048}, std::pair{540, 960}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    GameDriver game(DataDir(), width, height, profile);
    ASSERT_TRUE(Wait(game, [] { return Sdk::StoreCatalogService::GetVisibleOffers().size() == 9; }));
    Brindle::UIStore* store = OpenStore(game);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->SpawnedCards().size(), 9u);
    Brindle::ScrollRect* scroll = store->scrollRect.Get();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->MaxOffset(), 0.0f);
    EXPECT_EQ(scroll->ScrollOffset(), 0.0f);
    game.Screenshot("store-long-top-" + std::to_string(width) + "x" + std::to_string(height));

    Sdk::StoreOfferCard* first = store->SpawnedCards().front();
    Sdk::StoreOfferCard* last = store->SpawnedCards().back();
    EXPECT_TRUE(GameDriver::Reachable(first->purchaseButton.Get()));
    EXPECT_FALSE(GameDriver::Reachable(last->purchaseButton.Get()));
    const Kiln::RectF view = scroll->GetComponent<Brindle::RectTransform>()->ScreenRect();

    // A drag that begins on a price button scrolls and buys nothing.
    const Kiln::RectF buy = first->purchaseButton->GetComponent<Brindle::RectTransform>()->ScreenRect();
    const Kiln::Vector2 start{buy.x + buy.w * 0.5f, buy.y + buy.h * 0.5f};
    game.Drag(start, {start.x, start.y - view.h * 0.3f});
    game.Step(2);
    EXPECT_GT(scroll->ScrollOffset(), 0.0f);
    EXPECT_FALSE(Sdk::PurchaseService::IsBusy());
    EXPECT_TRUE(Sdk::HostJournal::All("purchase").empty());

    // Fling to the end: the content stops at its range, and the last card comes into view.
    for (int i = 0; i < 6 && scroll->ScrollOffset() < scroll->MaxOffset(); ++i) {
      game.Drag({view.x + view.w * 0.5f, view.y + view.h * 0.85f}, {view.x + view.w * 0.5f, view.y + view.h * 0.15f}, 6);
      game.Step(60);
    }
    EXPECT_FLOAT_EQ(scroll->ScrollOffset(), scroll->MaxOffset());
    EXPECT_EQ(scroll->Velocity(), 0.0f);
    EXPECT_TRUE(GameDriver::Reachable(last->purchaseButton.Get()));
    EXPECT_FALSE(GameDriver::Reachable(first->purchaseButton.Get()));
    game.Screenshot("store-long-end-" + std::to_string(width) + "x" + std::to_string(height));

    // A plain tap on the card brought into view buys it.
    if (width == 540) {
      const int before = Coins();
      ASSERT_TRUE(game.Tap(last->purchaseButton.Get()));
      EXPECT_TRUE(last->IsBusy());
      ASSERT_TRUE(Wait(game, [&] { return Coins() == before + 9000; }));
    }
    // Dragged down past the top, it rests at the top.
    game.Drag({view.x + view.w * 0.5f, view.y + view.h * 0.1f}, {view.x + view.w * 0.5f, view.y + view.h * 0.9f}, 4);
    game.Step(120);
    for (int i = 0; i < 8 && scroll->ScrollOffset() > 0.0f; ++i) {
      game.Drag({view.x + view.w * 0.5f, view.y + view.h * 0.1f}, {view.x + view.w * 0.5f, view.y + view.h * 0.9f}, 4);
      game.Step(60);
    }
    EXPECT_EQ(scroll->ScrollOffset(), 0.0f);
  }
}

// Where a purchase's grant is cut short by a SIGKILL of the game: before the save holding its coins and key
// is in place (the grant never reached the disk), or after it, before the journal entry is cleared and the
// order finished.
struct KillPoint {
  const char* name;
  const char* file;  // the file whose replace the kill lands on
};

// A child process (forked before this process touches any game state, so it starts like a fresh game) buys
// the small pack by taps; when the grant's write of `file` is about to replace the old file, the child says
// so on the pipe and waits, and this process kills it with SIGKILL.
pid_t BuyUntilKillPoint(const std::string& dataDir, const std::string& profile, const KillPoint& point, int& fromChild) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(fds[1]);
    fromChild = fds[0];
    return pid;
  }
  ::close(fds[0]);
  const int out = fds[1];
  auto say = [out](const std::string& line) {
    const std::string text = line + "\n";
    if (::write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(4);
  };
  GameDriver game(dataDir, 540, 960, profile);
  const int before = CurrencyController::Get(CurrencyType::Coins);
  say("coins " + std::to_string(before));
  const std::string file = point.file;
  const std::thread::id main = std::this_thread::get_id();
  Sdk::HostAtomicFile::StepInjector = [&, main](Sdk::HostAtomicFile::Step step, const std::string& path) {
    const bool ours = std::this_thread::get_id() == main && step == Sdk::HostAtomicFile::Step::Rename &&
                      std::filesystem::path(path).filename() == file;
    // The grant has put the coins in memory: this write is its own (or, for the journal, the one after it).
    if (ours && CurrencyController::Get(CurrencyType::Coins) == before + 500) {
      say("at-kill-point");
      for (;;) ::pause();
    }
    return Sdk::HostAtomicFile::StepFault{};
  };
  auto* menu = Brindle::UIController::GetPage<UIMainMenu>();
  if (menu == nullptr || !game.Tap(menu->storeButton.button.Get())) ::_exit(2);
  auto* store = Brindle::UIController::GetPage<Brindle::UIStore>();
  game.StepUntil([&] { return store != nullptr && store->IsPageDisplayed() && !store->SpawnedCards().empty(); }, 120);
  game.Step(30);
  Sdk::StoreOfferCard* small = nullptr;
  for (Sdk::StoreOfferCard* card : store->SpawnedCards()) {
    if (card->Offer() && card->Offer()->ProductId == "velmora.coins.small") small = card;
  }
  if (small == nullptr || !game.Tap(small->purchaseButton.Get())) ::_exit(2);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    game.Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::_exit(3);  // the kill point never came
}

// Reads one line from the child, waiting at most the given time ("" when none came).
std::string ReadChildLine(int fd, std::string& buffer, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t end = buffer.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return "";
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

// The game is killed (SIGKILL) in the middle of granting a verified purchase; at the next start the platform
// delivers the unfinished order again, and the pack is paid exactly once: by that delivery when the kill
// came before the grant reached the disk, by the killed run when it came after.
TEST_F(StoreScenarioTest, AKillDuringTheGrantPaysThePackExactlyOnceAtTheNextStart) {
  const KillPoint points[] = {
      {"before the save is replaced", SaveController::SAVE_FILE_NAME},
      {"after the save, before the journal entry is cleared", Sdk::HostJournal::DefaultFileName},
  };
  const std::string profile = WriteProfile("profile.json", "");
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.name);
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
    int fromChild = -1;
    const pid_t child = BuyUntilKillPoint(DataDir(), profile, point, fromChild);
    ASSERT_GT(child, 0);
    std::string buffer;
    const std::string coinsLine = ReadChildLine(fromChild, buffer, 60000);
    const std::string killLine = ReadChildLine(fromChild, buffer, 60000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fromChild);
    ASSERT_EQ(coinsLine.rfind("coins ", 0), 0u) << coinsLine;
    ASSERT_EQ(killLine, "at-kill-point") << "child status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const int before = std::stoi(coinsLine.substr(6));
    {
      GameDriver game(DataDir(), 540, 960, profile);
      // The order was never finished: the platform delivers it again after the bootstrap (perhaps already
      // during the start-up).
      EXPECT_TRUE(Wait(game, [&] { return Coins() == before + 500 && Sdk::HostJournal::All("purchase").empty(); }));
      Wait(game, [] { return false; }, 1);
      EXPECT_EQ(Coins(), before + 500);
    }
    GameDriver again(DataDir(), 540, 960, profile);
    Wait(again, [] { return false; }, 1);
    EXPECT_EQ(Coins(), before + 500);
  }
}

// The store belongs to the device: a pack paid while one player was signed in is verified after another has
// signed in on the same device. Its coins go to nobody here (the order is kept for the platform's own
// handling); the new player's wallet does not move.
TEST_F(StoreScenarioTest, APurchaseBegunUnderOneAccountAndVerifiedUnderAnotherMovesNoCoins) {
  const std::string accounts = R"({"accounts":[{"userId":"player-a","displayName":"Player A"},
      {"userId":"player-b","displayName":"Player B"}],"terms":{"mode":"auto","version":"1"},"deviceStore":true,
      "products":[{"id":"velmora.coins.small","priceUsd":"0.99","reward":{"coins":500},"serverReward":{},
      "layout":"small","description":"Handful of coins"}],)";
  const std::string underA = (root / "a.json").string();
  std::ofstream(underA) << accounts << R"("activeAccount":"player-a","delaysMs":{"purchase":30,"verify":600000}})";
  const std::string underB = (root / "b.json").string();
  std::ofstream(underB) << accounts << R"("activeAccount":"player-b","delaysMs":{"purchase":30,"verify":50}})";
  const std::string statePath = (fs::path(DataDir()) / "host-sdk-emulator" / Sdk::EmulatorState::FileName).string();
  auto order = [&] {
    Sdk::EmulatorState state;
    std::string error;
    bool usedBackup = false;
    if (!Sdk::EmulatorState::TryLoad(statePath, state, error, usedBackup) || state.purchases.size() != 1) {
      return std::optional<Sdk::EmulatorPurchaseRecord>();
    }
    return std::optional<Sdk::EmulatorPurchaseRecord>(state.purchases[0]);
  };
  {
    GameDriver game(DataDir(), 540, 960, underA);
    Brindle::UIStore* store = OpenStore(game);
    ASSERT_NE(store, nullptr);
    Sdk::StoreOfferCard* small = Card(store, "velmora.coins.small");
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(game.Tap(small->purchaseButton.Get()));
    // Paid; the verification is still on its way when player A's session ends.
    ASSERT_TRUE(Wait(game, [&] { return order().has_value(); }));
    EXPECT_TRUE(small->IsBusy());
    EXPECT_EQ(order()->userId, "player-a");
    EXPECT_FALSE(order()->verified);
  }
  GameDriver game(DataDir(), 540, 960, underB);
  const int walletOfB = Coins();
  // The platform verifies the order and delivers it to the game, now signed in as player B.
  ASSERT_TRUE(Wait(game, [&] { return order() && order()->finished; }));
  EXPECT_TRUE(order()->verified);
  EXPECT_FALSE(order()->localHandled);
  Wait(game, [] { return false; }, 1);
  EXPECT_EQ(Coins(), walletOfB);
  Brindle::UIStore* store = OpenStore(game);
  ASSERT_NE(store, nullptr);
  game.Screenshot("store-after-verification-for-another-account");
  EXPECT_EQ(Coins(), walletOfB);
}

}  // namespace
}  // namespace Velmora
