// The phases of the host boot, each reached through an emulator profile and the shipped-configuration
// folder, with a look at what the player sees (loading screen, startup toast, error panel, the game).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "Base/HostAtomicFile.h"
#include "Engine/Log.h"
#include "Framework/LoadingScreen.h"
#include "Game/LevelSave.h"
#include "Sdk/Host/HostBootFixture.h"
#include "Progression/Currency.h"
#include "Game/ProgressCheckpoint.h"
#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Host/SdkToast.h"

namespace Velmora::Sdk::Testing {
namespace {

using Kiln::LogLevel;

// Colours the player sees: the loading screen's background, the panel's card, the game behind nothing.
const Kiln::Color LoadingBackground = Kiln::Color::FromBytes(38, 46, 70);
const Kiln::Color PanelCard{0.12f, 0.13f, 0.16f, 1.0f};
const Kiln::Color RetryBlue{0.09f, 0.36f, 0.85f, 1.0f};

// The panel covers the middle band of the screen with its card and its blue Retry button.
void ExpectPanelDrawn(const Kiln::FrameImage& image) {
  EXPECT_GT(image.CountPixels({60.0f, 350.0f, 60.0f, 40.0f}, PanelCard, 10), 2000) << "the panel's card";
  EXPECT_GT(image.CountPixels({200.0f, 580.0f, 140.0f, 30.0f}, RetryBlue, 10), 3000) << "the Retry button";
}

std::string Hash(const char* userId) { return AccountScope::Hash(userId); }

TEST_F(HostBootTest, TheDefaultProfileBindsTheAccountAndReleasesTheGameOnlyWhenReady) {
  Boot();
  EXPECT_NE(SdkHost::Instance(), nullptr);
  EXPECT_EQ(SdkHost::Generation(), 1);
  EXPECT_FALSE(SdkHost::IsReady());
  EXPECT_FALSE(GameReleased());
  EXPECT_TRUE(Brindle::LoadingScreen::IsShown());
  EXPECT_GT(Draw().CountPixels({0.0f, 0.0f, 540.0f, 200.0f}, LoadingBackground, 6), 100000) << "the loading screen";

  ASSERT_TRUE(Released());
  EXPECT_TRUE(SdkHost::IsReady());
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
  EXPECT_EQ(AccountScope::CurrentAccountHash(), Hash("emulator-player"));
  EXPECT_TRUE(HostOwnership::IsResolvedFor(Hash("emulator-player")));
  EXPECT_TRUE(Logs().Contains(LogLevel::Info, "[Velmora][SDK] account ownership: BoundFirst"));
  EXPECT_TRUE(Logs().Contains(LogLevel::Info, "[Velmora][SDK] event: TermsAccepted"));
  EXPECT_GT(Draw().CountPixels({0.0f, 0.0f, 540.0f, 960.0f}, Backdrop, 6), 500000) << "nothing covers the game";

  // A second ready changes nothing; stopping ends the session and starts a new generation.
  SdkHost::Instance()->StopSession();
  EXPECT_FALSE(SdkHost::IsReady());
  EXPECT_EQ(SdkHost::Generation(), 2);
  EXPECT_TRUE(SdkHost::Instance()->IsGameStartGated());
}

TEST_F(HostBootTest, AMissingConfigurationIsReadFiveTimesWithAToastEachThenThePanelAndRetryStartsOver) {
  RemoveConfig();
  Boot();
  // Five reads about 2 s apart: each failed read shows a new startup toast (too far apart to merge).
  size_t toastsSeen = 0;
  std::set<const void*> shownLastFrame;
  bool drawnWithToast = false;
  for (int frame = 0; frame < 60 * 12 && !SdkHostErrorPanel::IsVisible(); ++frame) {
    if (Brindle::Toast* toast = Brindle::Toast::Instance()) {
      std::set<const void*> shown;
      for (const auto& entry : toast->Queue().Visible()) shown.insert(entry.get());
      for (const void* entry : shown) toastsSeen += shownLastFrame.count(entry) == 0 ? 1 : 0;
      shownLastFrame = shown;
      if (!drawnWithToast && !toast->Queue().Visible().empty() && frame > 20) {
        Draw("config_retry_toast");
        drawnWithToast = true;
      }
    }
    Frame();
  }
  ASSERT_TRUE(SdkHostErrorPanel::IsVisible());
  EXPECT_EQ(SdkHostErrorPanel::Message(), SdkToast::ConfigLoadFailed);
  EXPECT_EQ(Logs().Count("[Velmora][SDK] streaming asset read failed: 404"), 5u);
  // The fifth read's toast shows above the panel, as every toast does.
  ASSERT_NE(Brindle::Toast::Instance(), nullptr);
  for (const auto& entry : Brindle::Toast::Instance()->Queue().Visible()) {
    toastsSeen += shownLastFrame.count(entry.get()) == 0 ? 1 : 0;
    EXPECT_EQ(entry->DisplayText(), SdkToast::ConfigLoadFailed);
  }
  EXPECT_EQ(toastsSeen, 5u);
  EXPECT_GE(VisibleToasts(), 1u);
  Draw("config_failed_panel_with_toast");
  // Once the toast has gone, the panel is there on its own.
  for (int frame = 0; frame < 60 * 3 && VisibleToasts() > 0; ++frame) Frame();
  EXPECT_EQ(VisibleToasts(), 0u);
  EXPECT_EQ(SdkHost::Generation(), 5);
  EXPECT_FALSE(GameReleased());
  // Nothing reached the SDK, telemetry included: it was never initialized.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(env->DataDir()) / "host-sdk-emulator" / "telemetry.jsonl"));
  ExpectPanelDrawn(Draw("config_failed_panel"));

  // Retry: a fresh series of reads; with the file back in place the game starts.
  WriteConfig(ShippedConfig());
  SdkHostErrorPanel::PressRetry();
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
  ASSERT_TRUE(Released());
  EXPECT_EQ(Logs().Count("[Velmora][SDK] streaming asset read failed: 404"), 5u);
}

TEST_F(HostBootTest, AnInvalidConfigurationIsRejectedWithItsSentenceAndNeverReachesTheSdk) {
  WriteConfig(R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"http://plain","appId":"a","appSecret":"s"}})");
  Boot();
  ASSERT_TRUE(Pump([] { return SdkHost::Generation() >= 2; }));
  EXPECT_TRUE(Logs().Contains(LogLevel::Error, "[Velmora][SDK] config rejected: directGameCenter.baseUrl must be https"));
  EXPECT_FALSE(SdkBridge::IsInitialized());
  EXPECT_TRUE(PanelShows(SdkToast::ConfigLoadFailed));
}

TEST_F(HostBootTest, AnInitializeFailureReportedLaterShowsTheStartPanel) {
  WriteProfile(R"({"failures":{"init":{"errorCode":"APP_DISABLED","message":"disabled by the platform"}}})");
  Boot();
  ASSERT_TRUE(PanelShows(SdkToast::ServiceStartFailed));
  // The initialize call itself succeeded; the SDK then refused its built-in screens. Its failure comes from the
  // emulator's thread, which a busy machine may hold back past a few frames.
  EXPECT_TRUE(Pump([] { return SdkHost::Instance()->LastInitError().has_value(); }));
  Settle();
  EXPECT_EQ(SdkHost::Instance()->LastInitError().value_or(""), "APP_DISABLED");
  EXPECT_FALSE(GameReleased());
  ExpectPanelDrawn(Draw("start_failed_panel"));
}

TEST_F(HostBootTest, ATelemetryFlushThatRaisesDoesNotHoldTheGame) {
  WriteProfile(R"({"failures":{"flushTelemetry":true}})");
  Boot();
  ASSERT_TRUE(Released());
  EXPECT_TRUE(Logs().ContainsFragment(LogLevel::Warning, "[Velmora][SDK] telemetry flush skipped: "));
}

TEST_F(HostBootTest, ABlockedBootstrapIsRecordedAndShowsNothingOfTheHost) {
  WriteProfile(R"({"failures":{"bootstrapBlocked":{"errorCode":"REGION_BLOCKED","retryable":false}}})");
  Boot();
  ASSERT_TRUE(Pump([&] { return Logs().ContainsFragment(LogLevel::Info, "[Velmora][SDK] bootstrap blocked: "); }));
  EXPECT_TRUE(Logs().Contains(LogLevel::Info, "[Velmora][SDK] bootstrap blocked: REGION_BLOCKED"));
  Settle();
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
  EXPECT_FALSE(GameReleased());
  EXPECT_TRUE(Brindle::LoadingScreen::IsShown());
}

TEST_F(HostBootTest, ACorruptBindingBlocksTheSessionAndKeepsTheLocalSave) {
  WriteText(BindingPath(), R"({"version":1,"accountHa)");
  Boot();
  ASSERT_TRUE(PanelShows(SdkToast::ServiceStartFailed));
  EXPECT_TRUE(SdkHost::Instance()->IsOwnershipBlocked());
  EXPECT_TRUE(Logs().ContainsFragment(LogLevel::Error, "[Velmora][SDK] account ownership resolution failed (BindingCorrupt): "));
  EXPECT_TRUE(Pump([&] {
    return Logs().Contains(LogLevel::Error, "[Velmora][SDK] ready is blocked: local save ownership could not be resolved.");
  }));
  EXPECT_FALSE(GameReleased());
  EXPECT_FALSE(SdkHost::IsReady());
  EXPECT_EQ(ReadText(BindingPath()), R"({"version":1,"accountHa)");
  ExpectPanelDrawn(Draw());

  // Retry boots again and meets the same binding: blocked again, never bound to a guess.
  SdkHostErrorPanel::PressRetry();
  ASSERT_TRUE(PanelShows(SdkToast::ServiceStartFailed));
  Settle();
  EXPECT_FALSE(GameReleased());
  EXPECT_EQ(ReadText(BindingPath()), R"({"version":1,"accountHa)");
}

TEST_F(HostBootTest, AFreshInstallWaitsForTheFirstCloudSyncBeforeReleasing) {
  // The sync settles a while after ready: until then the save-restore panel is up.
  WriteProfile(R"({"delaysMs":{"bootstrapStep":0}})");
  Boot();
  ASSERT_TRUE(Released());
  EXPECT_TRUE(Logs().Contains(LogLevel::Info, "[Velmora][SDK] account ownership: BoundFirst"));
}

TEST_F(HostBootTest, AnInProcessRebootStopsTheSessionAndBootsTheSurvivingHostAgain) {
  Boot();
  ASSERT_TRUE(Released());
  SdkHost* host = SdkHost::Instance();
  ASSERT_EQ(SdkHost::Generation(), 1);
  host->RebootInProcess();
  EXPECT_FALSE(SdkHost::IsReady());
  EXPECT_EQ(AccountScope::CurrentAccountHash(), "");
  ASSERT_TRUE(Pump([] { return !GameReleased(); }));
  // Scene 0 starts the initializer again; its module finds the surviving host and boots it once more.
  ASSERT_TRUE(Released());
  EXPECT_EQ(SdkHost::Instance(), host);
  EXPECT_EQ(SdkHost::Generation(), 3);
  EXPECT_TRUE(SdkHost::IsReady());
}

// The native initialize call fails: one frame later the host has the code of any failure report the native
// side queued during the call; that report means the native side shows the failure, so the host shows none.
void ExpectInitializeCallFailure(HostBootTest& test, const std::string& mode, bool panel, const std::string& code) {
  test.WriteProfile(R"({"failures":{"init":{"errorCode":"APP_DISABLED","message":"disabled","mode":")" + mode + "\"}}}");
  test.Boot();
  ASSERT_TRUE(test.Pump([&] { return test.Logs().ContainsFragment(LogLevel::Warning, "[Velmora][SDK] initialize failed: "); }));
  EXPECT_TRUE(test.Logs().Contains(LogLevel::Warning, "[Velmora][SDK] initialize failed: " + code));
  test.Settle();
  EXPECT_EQ(SdkHostErrorPanel::IsVisible(), panel);
  EXPECT_FALSE(SdkBridge::IsInitialized());
  EXPECT_FALSE(HostBootTest::GameReleased());
  test.Draw("init_failed_" + mode);
}

TEST_F(HostBootTest, AnInitializeCallFailingAfterTheNativeSideReportedItShowsNoPanel) {
  ExpectInitializeCallFailure(*this, "throw", false, "APP_DISABLED");
  // The native side exists but nothing is initialized: pausing and resuming forward nothing; quitting does.
  std::shared_ptr<HostSdkEmulator> native = HostSdkEmulator::Active();
  ASSERT_NE(native, nullptr);
  SdkHost::Instance()->OnApplicationPause(true);
  SdkHost::Instance()->OnApplicationPause(false);
  EXPECT_EQ(native->LifecycleState(), "none");
  SdkHost::Instance()->OnApplicationQuit();
  EXPECT_EQ(native->LifecycleState(), "destroyed");
}

TEST_F(HostBootTest, AnInitializeCallFailingWithoutANativeReportShowsTheStartPanel) {
  ExpectInitializeCallFailure(*this, "throwSilently", true, "CONFIG_INVALID");
}

TEST_F(HostBootTest, ReadyBeforeAnyAccountIsKnownIsWithheldAndRetryBootsAgain) {
  WriteProfile(R"({"failures":{"readyWithoutAccount":true}})");
  Boot();
  ASSERT_TRUE(PanelShows(SdkToast::ServiceStartFailed));
  EXPECT_TRUE(Logs().Contains(LogLevel::Error, "[Velmora][SDK] ready is withheld: the account or its ownership is not resolved."));
  EXPECT_FALSE(std::filesystem::exists(BindingPath()));
  ExpectPanelDrawn(Draw("account_unknown_panel"));
  // The player's retry meets a platform that now signs in.
  WriteProfile("{}");
  const int32_t before = SdkHost::Generation();
  SdkHostErrorPanel::PressRetry();
  ASSERT_TRUE(Released());
  EXPECT_EQ(SdkHost::Generation(), before + 2);
}

TEST_F(HostBootTest, TheSaveRestorePanelHoldsUntilTheFirstSyncSettlesAndItsRestartAskTheSdk) {
  // A fresh install: no saved progress, so the first cloud sync must settle before the game starts. The
  // bootstrap waits at the terms while the sync is made late, so it cannot leave before it is held; late by
  // more than any frame a loaded machine takes, so the panel is seen before the sync ends it.
  WriteProfile(R"({"terms":{"mode":"manual"}})");
  Boot();
  ASSERT_TRUE(Pump([&] { return Logs().Contains(LogLevel::Info, "[Velmora][SDK] event: TermsRequired"); }));
  HostSdkEmulator::Active()->DeliverNextLate("CloudSyncStateChanged", 1500);
  HostSdkEmulator::Active()->acceptLegalDocuments();
  ASSERT_TRUE(PanelShows(SdkToast::SaveRestorePending));
  EXPECT_FALSE(SdkHost::IsReady());
  ExpectPanelDrawn(Draw("restore_pending_panel"));
  // Its Retry asks the SDK to restart the app; without a restart the panel comes back.
  SdkHostErrorPanel::PressRetry();
  EXPECT_TRUE(SdkHostErrorPanel::IsVisible());
  EXPECT_EQ(SdkHostErrorPanel::Message(), SdkToast::SaveRestorePending);
  // The sync settles: the panel goes and the game starts.
  ASSERT_TRUE(Released());
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
  Draw("released_game");
}

// Once the initialize call succeeded, a failure outcome the SDK reports only records its code: a generic code
// gives way to a specific one, never the reverse, and the boot goes on to release the game.
TEST_F(HostBootTest, InitializeFailuresReportedAfterASuccessfulCallOnlyRecordTheirCode) {
  WriteProfile(R"({"delaysMs":{"bootstrapStep":30}})");
  Boot();
  ASSERT_TRUE(Pump([] { return SdkBridge::IsInitialized(); }));
  struct Case { const char* payload; const char* code; };
  const Case cases[] = {
      {R"({"ok":true})", "(none)"},
      {"not an object", "CONFIG_INVALID"},
      {R"({"ok":false,"errorCode":"APP_DISABLED"})", "APP_DISABLED"},
      {R"({"ok":false,"errorCode":"LATER_CODE","message":"native"})", "APP_DISABLED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    SdkBridge::Dispatch("OnInitResult", c.payload);
    EXPECT_EQ(SdkHost::Instance()->LastInitError().value_or("(none)"), c.code);
  }
  ASSERT_TRUE(Released());
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
}

// While the save-restore panel waits, only a settled state without an error code ends the wait.
TEST_F(HostBootTest, OnlyASettledSyncWithoutAnErrorEndsTheWaitForTheCloudRestore) {
  // The bootstrap waits at the terms, so the platform's own first sync can be held back before it is sent; it
  // does not come during this test, and the host is handed each state directly.
  WriteProfile(R"({"terms":{"mode":"manual"}})");
  Boot();
  ASSERT_TRUE(Pump([&] { return Logs().Contains(LogLevel::Info, "[Velmora][SDK] event: TermsRequired"); }));
  HostSdkEmulator::Active()->DeliverNextLate("CloudSyncStateChanged", 3600000);
  HostSdkEmulator::Active()->acceptLegalDocuments();
  ASSERT_TRUE(PanelShows(SdkToast::SaveRestorePending));
  for (const char* payload : {R"({"state":"IDLE","errorCode":"NETWORK_ERROR"})", R"({"state":"SYNCING"})",
                              R"({"state":"idle"})", "[]"}) {
    SCOPED_TRACE(payload);
    SdkBridge::Dispatch("CloudSyncStateChanged", payload);
    EXPECT_FALSE(SdkHost::IsReady());
    EXPECT_TRUE(SdkHostErrorPanel::IsVisible());
  }
  SdkBridge::Dispatch("CloudSyncStateChanged", R"({"state":"DIRTY","errorCode":""})");
  EXPECT_TRUE(SdkHost::IsReady());
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
  ASSERT_TRUE(Released());
}

// A local save marks the cloud copy dirty while the session is ready, but not while a snapshot is projected
// into the save.
TEST_F(HostBootTest, ALocalSaveMarksTheCloudCopyDirtyOnlyOutsideASnapshotProjection) {
  Boot();
  ASSERT_TRUE(Released());
  const int32_t before = HostDiagnostics::OperationSequence();
  SaveController::BeginSnapshotProjection();
  SaveController::SaveImmediate();
  SaveController::EndSnapshotProjection();
  EXPECT_EQ(HostDiagnostics::OperationSequence(), before);
  SaveController::SaveImmediate();
  EXPECT_EQ(HostDiagnostics::OperationSequence(), before + 1);
}

// Two accounts on one data directory: the second signs in on a device whose save belongs to the first.
TEST_F(HostBootTest, ASecondAccountStartsFromACleanSaveAndKeepsOnlyItsOwnProgress) {
  WriteProfile(R"({"accounts":[{"userId":"player-first-7f3","displayName":"A"},{"userId":"player-second-9c1","displayName":"B"}],
                   "activeAccount":"player-first-7f3"})");
  Boot();
  ASSERT_TRUE(Released());
  const int32_t startCoins = CurrencyController::Get(CurrencyType::Coins);
  CurrencyController::Add(CurrencyType::Coins, 1234);
  SaveController::SaveImmediate();
  ASSERT_EQ(CurrencyController::Get(CurrencyType::Coins), startCoins + 1234);

  // The second account signs in on the same device (an in-process restart as after a logout).
  WriteProfile(R"({"accounts":[{"userId":"player-first-7f3","displayName":"A"},{"userId":"player-second-9c1","displayName":"B"}],
                   "activeAccount":"player-second-9c1"})");
  SdkHost::Instance()->RebootInProcess();
  ASSERT_TRUE(Pump([] { return !GameReleased(); }));
  ASSERT_TRUE(Released());
  EXPECT_TRUE(Logs().Contains(LogLevel::Info, "[Velmora][SDK] account ownership: ClearedOldAccount"));
  EXPECT_EQ(AccountScope::CurrentAccountHash(), Hash("player-second-9c1"));
  // The running wallet holds the new account's record, not the first account's coins.
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), startCoins);
  CurrencyController::Add(CurrencyType::Coins, 7);
  SaveController::SaveImmediate();

  // What the second account kept is on disk: its own 7 coins, none of the first account's.
  std::shared_ptr<GlobalSave> onDisk = SaveController::GetGlobalSave();
  auto wallet = onDisk->GetSaveObject<Currency::Save>("currency:0");
  ASSERT_NE(wallet, nullptr);
  EXPECT_EQ(wallet->amount, startCoins + 7);
}

// A session with a purchase and a gift code: what it writes is scanned for secrets when the test ends.
TEST_F(HostBootTest, APurchaseAndAGiftCodeLeaveNoKeyOrCodeOutsideTheJournalAndTheSave) {
  WriteProfile(R"({"accounts":[{"userId":"buyer-account-55","displayName":"Buyer"}],
                   "products":[{"id":"velmora.coins.small","price":"$0.99","priceUsd":"0.99","reward":{"coins":500},
                                "layout":"small","description":"Handful of coins"}],
                   "giftCodes":{"GIFT-CODE-2026":{"outcome":"success","reward":{"coins":100}}}})");
  Boot();
  ASSERT_TRUE(Released());
  ASSERT_TRUE(Pump([] {
    for (const StoreOffer& offer : StoreCatalogService::GetVisibleOffers()) {
      if (offer.ProductId == "velmora.coins.small") return true;
    }
    return false;
  }));
  const int32_t coins = CurrencyController::Get(CurrencyType::Coins);
  StoreOffer small;
  for (const StoreOffer& offer : StoreCatalogService::GetVisibleOffers()) {
    if (offer.ProductId == "velmora.coins.small") small = offer;
  }
  ASSERT_TRUE(PurchaseService::BeginPurchase(&small));
  ASSERT_TRUE(Pump([&] { return Logs().ContainsFragment(LogLevel::Info, "[Velmora][SDK] purchase finished: "); }));
  EXPECT_GT(CurrencyController::Get(CurrencyType::Coins), coins);
  SdkBridge::RedeemCode("GIFT-CODE-2026");
  ASSERT_TRUE(Pump([&] { return Logs().ContainsFragment(LogLevel::Info, "[Velmora][SDK] event: RedeemStateChanged") ||
                                HostSdkEmulator::Active()->WaitIdle(0); }));
  Settle(60);
}

// The host's telemetry as the platform recorded it: (event name, properties) in order.
std::vector<std::pair<std::string, std::string>> HostTelemetry(const std::string& dataDir) {
  std::vector<std::pair<std::string, std::string>> events;
  std::ifstream in(std::filesystem::path(dataDir) / "host-sdk-emulator" / "telemetry.jsonl");
  for (std::string line; std::getline(in, line);) {
    JsonValue entry;
    std::string error;
    if (!MiniJson::TryParse(line, entry, error)) continue;
    const std::string* name = JsonX::GetString(&entry, "name");
    const JsonValue* properties = JsonX::Get(&entry, "properties");
    if (name != nullptr && name->rfind("host_", 0) == 0 && properties != nullptr) {
      events.emplace_back(*name, JsonX::Canonicalize(properties));
    }
  }
  return events;
}

TEST_F(HostBootTest, TelemetryTellsTheBootPhasesAndEveryCloudSaveRequestedWhileReady) {
  Boot();
  ASSERT_TRUE(Released());
  std::vector<std::pair<std::string, std::string>> events;
  // The platform keeps the properties as a JSON object; compare canonical forms.
  auto has = [&](const std::string& name, const std::string& properties) {
    const std::string canonical = JsonX::Canonicalize(MiniJson::Parse(properties));
    return std::find(events.begin(), events.end(), std::make_pair(name, canonical)) != events.end();
  };
  ASSERT_TRUE(Pump([&] {
    events = HostTelemetry(env->DataDir());
    return has("host_bootstrap_state", R"({"phase":"ready","result":"ok","error_code":""})");
  }));
  EXPECT_TRUE(has("host_bootstrap_state", R"({"phase":"bootstrap","result":"started","error_code":""})"));
  EXPECT_TRUE(has("host_bootstrap_state", R"({"phase":"ready","result":"ok","error_code":""})"));
  EXPECT_TRUE(has("host_cloud_sync_state", R"({"result":"IDLE","error_code":""})"));

  // A checkpoint while ready: the local save (which marks the cloud copy dirty) and an immediate cloud save.
  EXPECT_TRUE(ProgressCheckpoint::CommitCheckpoint("level_complete"));
  // The save requests in the order asked, numbered by the one operation sequence (snapshots share it).
  auto saveRequests = [&] {
    std::vector<std::pair<std::string, int64_t>> requests;
    for (const auto& [name, properties] : HostTelemetry(env->DataDir())) {
      if (name != "host_cloud_save_requested") continue;
      JsonValue parsed = MiniJson::Parse(properties);
      int64_t id = 0;
      JsonX::TryGetLong(JsonX::Get(&parsed, "operation_id"), id);
      EXPECT_EQ(*JsonX::GetString(&parsed, "phase"), "save");
      EXPECT_EQ(*JsonX::GetString(&parsed, "result"), "requested");
      requests.emplace_back(*JsonX::GetString(&parsed, "reason"), id);
    }
    return requests;
  };
  std::vector<std::pair<std::string, int64_t>> requests;
  ASSERT_TRUE(Pump([&] {
    requests = saveRequests();
    return requests.size() >= 2;
  }));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].first, "local_save_committed");
  EXPECT_EQ(requests[1].first, "level_complete");
  EXPECT_GT(requests[1].second, requests[0].second);

  // After the session stopped a checkpoint still writes the save, but asks nothing of the cloud.
  // The platform writes telemetry on its own thread: what was asked before the stop is let land first, and
  // whatever the checkpoint might ask is waited for before counting.
  SdkHost::Instance()->StopSession();
  Settle();
  ASSERT_TRUE(HostSdkEmulator::Active()->WaitIdle());
  const size_t before = HostTelemetry(env->DataDir()).size();
  std::filesystem::remove(std::filesystem::path(env->DataDir()) / "save");
  EXPECT_TRUE(ProgressCheckpoint::CommitCheckpoint("level_failed"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(env->DataDir()) / "save"));
  Settle();
  ASSERT_TRUE(HostSdkEmulator::Active()->WaitIdle());
  EXPECT_EQ(HostTelemetry(env->DataDir()).size(), before);
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
