// Gift codes and sign-out played as a person plays them: the real game booted through the host SDK stand-in,
// taps on the menu's gift button, text typed into the code field, taps on claim and close; the save, the
// journal and the stand-in's telemetry are read back from disk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "App/GameDriver.h"
#include "Base/HostAtomicFile.h"
#include "Engine/Application.h"
#include "Engine/StaticReset.h"
#include "Engine/Transform.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Graphic.h"
#include "Framework/UI/InputField.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/TextInputQueue.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Sdk/Commerce/RedeemService.h"
#include "Sdk/Emulator/HostSdkEmulator.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/HostLogoutFlow.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/SdkHost.h"
#include "Sdk/Host/SdkToast.h"
#include "Game/TutorialController.h"
#include "UI/Screens/GiftCodePanel.h"
#include "UI/Screens/UIGame.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UISettings.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"
#include "Support/ToastTexts.h"

namespace Velmora {
namespace {

using Brindle::UIController;
using Sdk::GiftCodePanel;
using Sdk::RedeemService;

// A file that is missing or can't be opened reads as an empty string and not as an error, because
// the iterators of a failed stream are at their end at once. Telemetry() relies on this when it is
// polled before the file exists.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GiftCodeScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the path, so SetUp empties it first; with VELMORA_KEEP_SHOTS set, what stays behind is
    // the folder of the last test that ran.
    root = std::filesystem::temp_directory_path() / ("velmora-gift-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data");
    WriteProfile("emulator-player-1");
    Kiln::StaticReset::ResetAll();
  }
  void TearDown() override {
    // The injector is static, so it outlives the test that set it. A failed ASSERT can leave a
    // test before its own line that clears it, and the next test's saves would then fail too.
    Sdk::HostAtomicFile::WriteFailureInjector = nullptr;
    Kiln::StaticReset::ResetAll();
    if (std::getenv("VELMORA_KEEP_SHOTS") == nullptr) std::filesystem::remove_all(root);
  }
  // The shipped profile with short delays, one more code, and the given player signed in.
  void WriteProfile(const std::string& activeAccount) {
    std::string profile = ReadText(std::filesystem::path(VELMORA_SOURCE_ASSETS) / "sdk" / "emulator_profile.json");
    // Replaces the first match only. The ASSERT returns from this lambda alone: a text that is no
    // longer in the shipped profile fails the test and is named, but the remaining replacements
    // and the write still run.
    auto replace = [&profile](const std::string& from, const std::string& to) {
      const size_t at = profile.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      profile.replace(at, from.size(), to);
    };
    // For player 1 this puts back the same text, yet it still checks that the shipped profile has
    // the entry.
    replace("\"activeAccount\": \"emulator-player-1\"", "\"activeAccount\": \"" + activeAccount + "\"");
    replace("\"redeem\": 150", "\"redeem\": 20");
    replace("\"cloudDebounce\": 1000", "\"cloudDebounce\": 50");
    // Puts a whole LATECODE entry in front of SLOWCODE: the key is replaced by the new entry
    // followed by the same key, so the value after SLOWCODE stays attached to it.
    replace("\"SLOWCODE\"", "\"LATECODE\": { \"outcome\": \"success\", \"reward\": { \"coins\": 25 } },\n    \"SLOWCODE\"");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a game reads it.
    std::ofstream(ProfilePath(), std::ios::binary | std::ios::trunc) << profile;
  }
  std::string DataDir() const { return (root / "data").string(); }
  std::string ProfilePath() const { return (root / "profile.json").string(); }

  // Steps frames with a little real time between them (the stand-in answers on its own thread).
  static bool Pump(GameDriver& game, const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      game.Step(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }
  static int Coins() { return CurrencyController::Get(CurrencyType::Coins); }
  static bool ToastShows(const std::string& text) {
    return ::Velmora::Testing::ToastShownOrWaiting(text);
  }
  static void ClearToasts() {
    Brindle::Toast::HideAll();
  }
  // The game is up: the session is ready and the menu shows its side buttons.
  static bool MenuReady(GameDriver& game) {
    return Pump(game, [] {
      auto* menu = UIController::GetPage<UIMainMenu>();
      return Sdk::SdkHost::IsReady() && menu != nullptr && UIController::IsDisplayed(menu) &&
             menu->giftButton.button && !menu->giftButton.IsMoving();
    });
  }
  static GiftCodePanel* OpenPanel(GameDriver& game) {
    auto* menu = UIController::GetPage<UIMainMenu>();
    EXPECT_TRUE(game.Tap(menu->giftButton.button.Get()));
    game.Step(20);
    return GiftCodePanel::Instance();
  }
  // Taps the code field when it lost the keyboard, types text into it, then taps claim.
  static void TypeAndClaim(GameDriver& game, GiftCodePanel* panel, const std::string& text) {
    ASSERT_NE(panel, nullptr);
    if (!panel->inputField->IsFocused()) {
      const Kiln::RectF r = panel->inputField->GetGameObject().GetComponent<Brindle::RectTransform>()->ScreenRect();
      game.TapScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
      game.Step(2);
    }
    ASSERT_TRUE(panel->inputField->IsFocused());
    Brindle::TextInputQueue::PushKey(Brindle::TextInputEvent::Kind::SelectAll);
    Brindle::TextInputQueue::PushKey(Brindle::TextInputEvent::Kind::Backspace);
    Brindle::TextInputQueue::PushText(text);
    game.Step(2);
    ClearToasts();
    ASSERT_TRUE(game.Tap(panel->claimButton.Get()));
  }
  // Claims a code and waits for its answer; returns whether the toast showed the text.
  static bool Redeem(GameDriver& game, GiftCodePanel* panel, const std::string& code, const std::string& toast) {
    TypeAndClaim(game, panel, code);
    return Pump(game, [&] { return !RedeemService::IsAwaitingResult() && ToastShows(toast); });
  }
  std::string Telemetry() const {
    return ReadText(std::filesystem::path(DataDir()) / "host-sdk-emulator" / "telemetry.jsonl");
  }

  // Holds the profile and the data folder. Games started one after another in a test use the same
  // data folder, which is what makes the second one a restart.
  std::filesystem::path root;
};

TEST_F(GiftCodeScenarioTest, CodesTypedInThePanelGrantOnceAndSayWhyOthersFail) {
  GameDriver game(DataDir(), 540, 960, ProfilePath());
  ASSERT_TRUE(MenuReady(game));
  // Rewards are checked against this balance, so the test doesn't depend on how many coins a new
  // player gets.
  const int start = Coins();
  GiftCodePanel* panel = OpenPanel(game);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->inputField->IsFocused()) << "the field takes the keyboard when the panel opens";
  auto* menu = UIController::GetPage<UIMainMenu>();
  // The tap is aimed at the gift button but should be caught by the open panel; the unchanged
  // instance below shows that it had no effect on it.
  ASSERT_TRUE(game.Tap(menu->giftButton.button.Get())) << "the backdrop covers the menu";
  game.Step(5);
  EXPECT_EQ(GiftCodePanel::Instance(), panel) << "one panel at a time";
  const std::string open = game.Screenshot("gift-open");
  const Kiln::Vector2 claim = GameDriver::FacePoint(panel->claimButton.Get());
  const Kiln::Color face = GameDriver::PixelAt(open, static_cast<int>(claim.x), static_cast<int>(claim.y));
  // Only the green channel is compared, within 0.08, at a point on the button's face.
  EXPECT_NEAR(face.g, UILayout::Color("green").g, 0.08f) << open << ": the claim button is drawn";

  // Pasted with spaces and a line break around it: trimmed, sent, granted.
  ASSERT_TRUE(Redeem(game, panel, "  WELCOME100 \n", Sdk::SdkToast::RedeemSuccess));
  EXPECT_EQ(Coins(), start + 100);
  EXPECT_EQ(panel->inputField->GetText(), "") << "a granted code leaves the field empty";
  game.Screenshot("gift-granted");

  // The same code again, then codes the server turns down, each with its text; nothing more is paid.
  ASSERT_TRUE(Redeem(game, panel, "WELCOME100", "You have already used this gift code"));
  ASSERT_TRUE(Redeem(game, panel, "OLDCODE", "This gift code has expired"));
  ASSERT_TRUE(Redeem(game, panel, "NO-SUCH-CODE", "This gift code is not valid"));
  game.Screenshot("gift-refused");
  EXPECT_EQ(Coins(), start + 100);

  // Only spaces: the panel says so without asking the host.
  TypeAndClaim(game, panel, "   ");
  game.Step(2);
  EXPECT_TRUE(ToastShows("Enter a gift code first"));
  EXPECT_FALSE(RedeemService::IsAwaitingResult());

  // Codes never reach the journal, the save or the telemetry in clear.
  const std::string telemetry = Telemetry();
  // Shows first that redeem results were logged, so the search for the code below runs over
  // telemetry that has something in it.
  EXPECT_NE(telemetry.find("host_redeem_result"), std::string::npos);
  for (const std::string& file : {std::string(Sdk::HostJournal::DefaultFileName), std::string("save")}) {
    EXPECT_EQ(ReadText(std::filesystem::path(DataDir()) / file).find("WELCOME100"), std::string::npos) << file;
  }
  EXPECT_EQ(telemetry.find("WELCOME100"), std::string::npos);

  panel->Close();
  game.Step(2);
  EXPECT_EQ(GiftCodePanel::Instance(), nullptr);
}

TEST_F(GiftCodeScenarioTest, AnAnswerAfterTheTimeoutIsGrantedSilently) {
  GameDriver game(DataDir(), 540, 960, ProfilePath());
  ASSERT_TRUE(MenuReady(game));
  const int start = Coins();
  GiftCodePanel* panel = OpenPanel(game);
  auto emulator = Sdk::HostSdkEmulator::Active();
  ASSERT_NE(emulator, nullptr);
  emulator->PauseWorker();  // the host holds its answer
  TypeAndClaim(game, panel, "LATECODE");
  game.Step(5);
  EXPECT_FALSE(panel->claimButton->Interactable());
  EXPECT_FALSE(panel->inputField->Interactable());
  ASSERT_TRUE(game.Tap(panel->closeButton.Get()));
  game.Step(2);
  EXPECT_EQ(GiftCodePanel::Instance(), panel) << "the panel stays while the answer is awaited";
  game.Back();
  EXPECT_EQ(GiftCodePanel::Instance(), panel) << "the back action does not close it either";

  // A minute of real time passes in frames.
  ASSERT_TRUE(game.StepUntil([] { return RedeemService::Phase() == Sdk::RedeemPhase::TimedOut; }, 60 * 62));
  game.Step(2);
  EXPECT_TRUE(ToastShows(Sdk::SdkToast::RedeemFailedRetry));
  EXPECT_TRUE(panel->inputField->Interactable());
  EXPECT_FALSE(panel->claimButton->Interactable()) << "a second code waits for the first answer";
  game.Screenshot("gift-timed-out");
  ASSERT_TRUE(game.Tap(panel->closeButton.Get()));
  game.Step(2);
  EXPECT_EQ(GiftCodePanel::Instance(), nullptr) << "after the timeout the panel can be closed";

  ClearToasts();
  emulator->ResumeWorker();
  ASSERT_TRUE(Pump(game, [] { return !RedeemService::IsAwaitingResult(); }));
  game.Step(3);
  EXPECT_EQ(Coins(), start + 25);
  EXPECT_FALSE(ToastShows(Sdk::SdkToast::RedeemSuccess)) << "the late answer is granted without a toast";
}

TEST_F(GiftCodeScenarioTest, AReceiptLeftByAFailedGrantIsRecoveredAtTheNextStart) {
  // Declared outside the block because the balance before the first game is compared with the one
  // after the restart.
  int start = 0;
  {
    GameDriver game(DataDir(), 540, 960, ProfilePath());
    ASSERT_TRUE(MenuReady(game));
    start = Coins();
    GiftCodePanel* panel = OpenPanel(game);
    // The save cannot be written while the answer is granted, as when the process dies in between: the
    // receipt is on disk, the coins are not.
    Sdk::HostAtomicFile::WriteFailureInjector = [](const std::string& temp) {
      return temp.find("/save.tmp-") != std::string::npos ? std::string("disk full") : std::string();
    };
    ASSERT_TRUE(Redeem(game, panel, "WELCOME100", Sdk::SdkToast::RedeemFailedRetry));
    // Cleared while the first game is still running, so its later writes and those of the second
    // game go through.
    Sdk::HostAtomicFile::WriteFailureInjector = nullptr;
    EXPECT_EQ(Sdk::HostJournal::All("redeem").size(), 1u);
  }
  GameDriver game(DataDir(), 540, 960, ProfilePath());
  ASSERT_TRUE(MenuReady(game));
  // Exactly one reward: the receipt was neither lost nor paid twice. It is then gone from the
  // journal, so a further start has nothing to pay.
  EXPECT_EQ(Coins(), start + 100);
  EXPECT_TRUE(Sdk::HostJournal::All("redeem").empty());
  // Polled, as the telemetry line may reach the disk some frames after the coins are granted.
  ASSERT_TRUE(Pump(game, [&] { return Telemetry().find("\"result\":\"recovered\"") != std::string::npos; }));
}

TEST_F(GiftCodeScenarioTest, ASessionResetWhileAwaitingLocksRedeemingAndTheLateAnswerPaysNothing) {
  GameDriver game(DataDir(), 540, 960, ProfilePath());
  ASSERT_TRUE(MenuReady(game));
  const int start = Coins();
  GiftCodePanel* panel = OpenPanel(game);
  auto emulator = Sdk::HostSdkEmulator::Active();
  emulator->PauseWorker();
  TypeAndClaim(game, panel, "WELCOME100");
  game.Step(3);
  // The session is stopped and booted again while the worker is paused, so the answer to the claim
  // belongs to a session that no longer exists when it comes.
  Sdk::SdkHost::Instance()->StopSession();
  Sdk::SdkHost::Instance()->BeginBoot();
  emulator->ResumeWorker();
  ASSERT_TRUE(Pump(game, [] { return Sdk::SdkHost::IsReady(); }));
  // Gives the late answer time to arrive before the balance is checked.
  game.Step(30);
  EXPECT_TRUE(RedeemService::IsAttributionLocked());
  EXPECT_EQ(Coins(), start);
  // The unpaid receipt isn't dropped: it stays in the journal under a state that marks it as set
  // aside.
  bool quarantined = false;
  for (const auto& receipt : Sdk::HostJournal::All("redeem")) {
    quarantined = quarantined || receipt->state == "quarantined_process_rebuild";
  }
  EXPECT_TRUE(quarantined);
  ClearToasts();
  // Submitted straight to the service, past the panel. LATECODE is valid and unused, so the
  // refusal comes from the lock and not from the code.
  EXPECT_FALSE(RedeemService::Submit("LATECODE"));
  game.Step(2);
  EXPECT_TRUE(ToastShows(Sdk::SdkToast::RedeemFailedRetry));
}

TEST_F(GiftCodeScenarioTest, SignOutClearsTheAccountAndTheNextPlayerStartsFresh) {
  GameDriver game(DataDir(), 540, 960, ProfilePath());
  ASSERT_TRUE(MenuReady(game));
  const int fresh = Coins();
  GiftCodePanel* panel = OpenPanel(game);
  ASSERT_TRUE(Redeem(game, panel, "WELCOME100", Sdk::SdkToast::RedeemSuccess));
  ASSERT_EQ(Coins(), fresh + 100);
  panel->Close();
  game.Step(5);
  const std::string firstAccount = Sdk::AccountScope::CurrentAccountHash();

  // The next sign-in on this device is another player.
  WriteProfile("emulator-player-2");
  auto* menu = UIController::GetPage<UIMainMenu>();
  ASSERT_TRUE(game.Tap(menu->settingsButton.Get()));
  ASSERT_TRUE(game.StepUntil([] { return UIController::IsDisplayed<UISettings>(); }, 120));
  game.Step(30);
  auto* settings = UIController::GetPage<UISettings>();
  // Found by its path in the settings page, so renaming one of these objects makes the row null
  // and stops the test here.
  Kiln::Transform* row = settings->GetTransform().Find("Panel/Content/Logout/Button");
  ASSERT_NE(row, nullptr);
  game.Screenshot("settings-sign-out");
  ASSERT_TRUE(game.Tap(row->GetGameObject().GetComponent<Brindle::Button>()));
  game.Step(1);

  // A new player on this device: the first launch's lesson, not the old player's menu.
  ASSERT_TRUE(Pump(game, [] {
    Brindle::ITutorial* lesson = Brindle::TutorialController::GetTutorial(Brindle::TutorialID::FirstLevel);
    return Sdk::SdkHost::IsReady() && UIController::IsDisplayed<UIGame>() && lesson != nullptr && lesson->IsActive();
  }));
  EXPECT_FALSE(Sdk::HostLogoutFlow::IsRunning());
  EXPECT_NE(Sdk::AccountScope::CurrentAccountHash(), firstAccount);
  EXPECT_EQ(Sdk::AccountScope::CurrentAccountHash(), Sdk::AccountScope::Hash("emulator-player-2"));
  // Both players begin with the same balance, so the first player's starting coins serve as the
  // expected value; a leftover reward would show as 100 more.
  EXPECT_EQ(Coins(), fresh) << "the new player sees none of the old player's coins";
  game.Step(60);
  game.Screenshot("after-sign-out");
  // The ownership record on disk must name the new player too, not just the account held in
  // memory.
  const std::string binding = ReadText(std::filesystem::path(DataDir()) / Sdk::HostOwnership::DefaultFileName);
  EXPECT_NE(binding.find(Sdk::AccountScope::Hash("emulator-player-2")), std::string::npos) << binding;
}

}  // namespace
}  // namespace Velmora
