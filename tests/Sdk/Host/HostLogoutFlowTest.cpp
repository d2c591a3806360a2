#include "Sdk/Host/HostLogoutFlow.h"

#include <gtest/gtest.h>

#include "Framework/UI/Button.h"
#include "Sdk/Commerce/CommerceFixture.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/SdkHostErrorPanel.h"
#include "Sdk/Host/SdkToast.h"
#include "UI/Screens/SettingsLogoutButton.h"

namespace Velmora::Sdk::Testing {
namespace {

using HostLogoutFlowTest = CommerceTest;

TEST_F(HostLogoutFlowTest, ASignOutThePlatformCannotRunIsRefusedAndTheNextTapTriesAgain) {
  FakeNative()->signOutRaises = true;
  HostLogoutFlow::Begin();
  EXPECT_FALSE(HostLogoutFlow::IsRunning());
  EXPECT_TRUE(ToastShown(SdkToast::SignOutFailed)) << "still signed in: the player is told";
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "[Velmora][SDK] sign out failed: "));
  EXPECT_EQ(Logs().Count("no activity"), 0u) << "the error's type name only";

  FakeNative()->signOutRaises = false;
  HostLogoutFlow::Begin();
  EXPECT_EQ(FakeNative()->CountOf("signOut"), 2);
  EXPECT_EQ(FakeNative()->CountOf("restartApplication"), 1) << "signed out and cleaned up: the app restarts";
}

TEST_F(HostLogoutFlowTest, ABindingThatCannotBeDeletedBlocksTheGameUntilARetryClearsIt) {
  Kiln::GameObject* row = Kiln::GameObject::Create("Logout");
  auto* button = row->AddComponent<Brindle::Button>();
  row->AddComponent<SettingsLogoutButton>();
  // A purchase the platform still holds: its journal entry must outlive the sign-out.
  auto pending = std::make_shared<HostJournalEntry>();
  pending->id = "cpid-1";
  pending->kind = "purchase";
  pending->state = "pending";
  std::string error;
  ASSERT_TRUE(HostJournal::TryUpsert(pending, error)) << error;
  // A binding in a file the system lets nobody delete: the clean-up fails after the save went.
  const std::string binding = HostOwnership::BindingPath();
  HostOwnership::SetBindingPathForChecks("/proc/self/status");

  button->Click();
  button->Click();  // the second tap of a quick pair
  EXPECT_EQ(FakeNative()->CountOf("signOut"), 1) << "one sign-out";
  EXPECT_TRUE(HostLogoutFlow::IsRunning()) << "the clean-up is still owed";
  EXPECT_FALSE(button->Interactable());
  EXPECT_TRUE(SdkHostErrorPanel::IsVisible());
  EXPECT_EQ(SdkHostErrorPanel::Message(), SdkToast::SignOutFailed);
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "[Velmora][SDK] logout cleanup failed: "));
  EXPECT_EQ(FakeNative()->CountOf("restartApplication"), 0);

  // Retry while the binding still cannot go: the same panel again.
  SdkHostErrorPanel::PressRetry();
  EXPECT_TRUE(HostLogoutFlow::IsRunning());
  EXPECT_TRUE(SdkHostErrorPanel::IsVisible());
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "[Velmora][SDK] logout cleanup retry failed: "));

  HostOwnership::SetBindingPathForChecks(binding);
  SdkHostErrorPanel::PressRetry();
  EXPECT_FALSE(HostLogoutFlow::IsRunning());
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
  EXPECT_EQ(FakeNative()->CountOf("restartApplication"), 1) << "cleaned up: the game starts again";
  EXPECT_EQ(FakeNative()->CountOf("signOut"), 1) << "the retry does not sign out again";
  HostJournal::UnloadStatic();  // read back from the file
  EXPECT_NE(HostJournal::Find("purchase", "cpid-1"), nullptr) << "the journal is not the account's to clear";
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
