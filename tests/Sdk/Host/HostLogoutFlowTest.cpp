#include "Sdk/Host/HostLogoutFlow.h"

#include <gtest/gtest.h>

#include "Sdk/Commerce/CommerceFixture.h"
#include "Sdk/Host/SdkToast.h"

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

}  // namespace
}  // namespace Velmora::Sdk::Testing
