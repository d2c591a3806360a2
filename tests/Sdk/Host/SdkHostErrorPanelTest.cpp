/*
 * Drives the error panel and the toast channels through their static interfaces inside a running
 * test application. The panel tests follow one path: Show stores a message and an action, Retry
 * hides the panel and then runs the action. The toast test submits messages to several channels
 * and steps time to see which are merged, dropped or delayed.
 */
#include "Sdk/Host/SdkHostErrorPanel.h"

#include <gtest/gtest.h>

#include "Engine/GameObject.h"
#include "Framework/UI/Button.h"
#include "Sdk/Host/SdkToast.h"
#include "Support/TestApp.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Velmora::Sdk {
namespace {

class SdkHostErrorPanelTest : public Kiln::Testing::TestApp {
 protected:
  // Gives the texts in the order the queue shows them. A toast must have been submitted before,
  // since the instance is used without a check.
  static std::vector<std::string> ShownToastTexts() {
    std::vector<std::string> texts;
    for (const auto& entry : Brindle::Toast::Instance()->Queue().Visible()) texts.push_back(entry->Text);
    return texts;
  }
};

TEST_F(SdkHostErrorPanelTest, HideBeforeShowCreatesNothingAndAnEmptyMessageGetsTheDefault) {
  SdkHostErrorPanel::Hide();
  // Hide on a panel that was never shown must not build it.
  EXPECT_EQ(SdkHostErrorPanel::Root(), nullptr);
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
  SdkHostErrorPanel::Show("", nullptr);
  EXPECT_TRUE(SdkHostErrorPanel::IsVisible());
  EXPECT_EQ(SdkHostErrorPanel::Message(), SdkToast::ServiceStartFailed);
  ASSERT_NE(Kiln::GameObject::Find(SdkHostErrorPanel::RootName), nullptr);
  SdkHostErrorPanel::Hide();
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
}

TEST_F(SdkHostErrorPanelTest, RetryHidesFirstSoAnActionThatFailsAgainLeavesThePanelUp) {
  int runs = 0;
  std::function<void()> failAgain = [&] {
    ++runs;
    EXPECT_FALSE(SdkHostErrorPanel::IsVisible()) << "the panel is hidden before the action runs";
    // Runs inside the retry action. If the panel were hidden after the action, that hide would
    // close this second failure again.
    SdkHostErrorPanel::Show("second failure", nullptr);
  };
  SdkHostErrorPanel::Show("first failure", failAgain);
  StepFrames(1);
  // The button on the panel is what the player taps.
  Kiln::GameObject* retry = Kiln::GameObject::Find("Retry");
  ASSERT_NE(retry, nullptr);
  retry->GetComponent<Brindle::Button>()->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(SdkHostErrorPanel::IsVisible());
  EXPECT_EQ(SdkHostErrorPanel::Message(), "second failure");
  // The new Show stored no action: another press only hides.
  SdkHostErrorPanel::PressRetry();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(SdkHostErrorPanel::IsVisible());
}

TEST_F(SdkHostErrorPanelTest, ToastChannelsMergeWithinTheirKeyAndStartupGoesFirst) {
  SdkToast::ShowPayment(SdkToast::PaymentCanceled);
  StepFrames(3);
  SdkToast::ShowPayment(SdkToast::PaymentSuccess);
  StepFrames(3);
  // Both messages share the payment channel, so the second replaces the text of the first instead
  // of adding an entry.
  EXPECT_EQ(ShownToastTexts(), std::vector<std::string>{SdkToast::PaymentSuccess});
  Brindle::Toast::HideAll();

  // Submitted together: the first shows at once; of those left waiting, the startup message (priority 20)
  // goes before the gift-code one, 0.12 s after the first.
  SdkToast::ShowPayment(SdkToast::PaymentError);
  SdkToast::ShowRedeem(SdkToast::RedeemSuccess);
  SdkToast::ShowStartup(SdkToast::ConfigLoadFailed);
  // An empty text is dropped. It carries the startup key, so the lists below also show that it
  // does not overwrite the waiting startup message.
  SdkToast::Show("", SdkToast::StartupMergeKey, 20);
  StepFrames(1);
  EXPECT_EQ(ShownToastTexts(), std::vector<std::string>{SdkToast::PaymentError});
  // 0.15 s is longer than one gap of 0.12 s and shorter than two, so each step lets exactly one
  // more toast in.
  StepSeconds(0.15);
  EXPECT_EQ(ShownToastTexts(), (std::vector<std::string>{SdkToast::PaymentError, SdkToast::ConfigLoadFailed}));
  StepSeconds(0.15);
  EXPECT_EQ(ShownToastTexts(),
            (std::vector<std::string>{SdkToast::PaymentError, SdkToast::ConfigLoadFailed, SdkToast::RedeemSuccess}));
}

}  // namespace
}  // namespace Velmora::Sdk
