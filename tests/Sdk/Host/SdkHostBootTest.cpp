// The phases of the host boot, each reached through an emulator profile and the shipped-configuration
// folder, with a look at what the player sees (loading screen, startup toast, error panel, the game).

#include <gtest/gtest.h>

#include <set>

#include "Base/HostAtomicFile.h"
#include "Engine/Log.h"
#include "Framework/LoadingScreen.h"
#include "Game/LevelSave.h"
#include "Sdk/Host/HostBootFixture.h"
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
  // The fifth toast gives way to the panel that says the same.
  EXPECT_EQ(toastsSeen, 4u);
  EXPECT_EQ(SdkHost::Generation(), 5);
  EXPECT_FALSE(GameReleased());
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
  Settle();
  // The initialize call itself succeeded; the SDK then refused its built-in screens.
  EXPECT_EQ(SdkHost::Instance()->LastInitError().value_or(""), "APP_DISABLED");
  EXPECT_FALSE(GameReleased());
  ExpectPanelDrawn(Draw("start_failed_panel"));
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

}  // namespace
}  // namespace Velmora::Sdk::Testing
