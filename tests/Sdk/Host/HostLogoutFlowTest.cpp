#include "Sdk/Host/HostLogoutFlow.h"

#include <gtest/gtest.h>

#include "Sdk/Commerce/CommerceFixture.h"
#include "Sdk/Host/SdkToast.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Velmora::Sdk::Testing {
namespace {

class HostLogoutFlowTest : public CommerceTest {
 protected:
  bool ToastShown(const std::string& text) {
    StepFrames(2);
    Brindle::Toast* toast = Brindle::Toast::Instance();
    if (toast == nullptr) return false;
    for (const auto* list : {&toast->Queue().Visible(), &toast->Queue().Pending()}) {
      for (const auto& entry : *list) {
        if (entry->DisplayText() == text) return true;
      }
    }
    return false;
  }
};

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
