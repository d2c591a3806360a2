// The emulator's built-in screens (what they ask and how an answer continues the flow), server grants and
// the purchase recovery chain.

#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"

namespace Velmora::Sdk::Testing {
namespace {

// The settings for login, terms and purchaseConfirmation make each of these steps stop for an
// answer. The recovery test's profile leaves them out, so its flow runs through without screens.
const char* const PromptProfile = R"({
  "accounts":[{"userId":"asker","displayName":"Ada"}],
  "login":"interactive","terms":{"mode":"manual","version":"7"},"purchaseConfirmation":"manual",
  "products":[{"id":"coins.small","price":"$0.99","priceUsd":"0.99","reward":{"coins":500},"description":"Few"},
              {"id":"coins.slow","priceUsd":"4.99","reward":{"coins":3000},"pending":true}],
  "serverGrants":[{"id":"welcome","productId":"coins.small","reward":{"coins":50}}]
})";

class EmulatorPromptTest : public ::testing::Test {
 protected:
  // Stops short of bootstrap, so a test can look at the emulator before a screen shows. The
  // listener is attached before initialize so that early events are recorded too, and it is
  // replaced on each call: after a restart it holds the new run's events alone.
  std::unique_ptr<HostSdkEmulator> Make(const std::string& profile) {
    auto emulator = std::make_unique<HostSdkEmulator>(ProfileFrom(profile), folder.Sub("data"));
    listener = std::make_shared<RecordingListener>();
    emulator->attachKiln(listener);
    emulator->initialize(nullptr, ValidConfig());
    return emulator;
  }
  // A screen shows up some time after the call that leads to it, so this polls: 500 tries 5 ms
  // apart give it about 2.5 seconds before the result is false.
  bool WaitForPrompt(HostSdkEmulator& emulator, EmulatorPromptKind kind) {
    for (int i = 0; i < 500; ++i) {
      if (emulator.CurrentPrompt().kind == kind) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  TempFolder folder;
  std::shared_ptr<RecordingListener> listener;
};

TEST_F(EmulatorPromptTest, SignInTermsAndPurchaseWaitOnTheirScreensUntilAnswered) {
  auto emulator = Make(PromptProfile);
  EXPECT_EQ(emulator->CurrentPrompt().kind, EmulatorPromptKind::None);
  emulator->bootstrap();
  ASSERT_TRUE(WaitForPrompt(*emulator, EmulatorPromptKind::SignIn));
  EXPECT_EQ(emulator->CurrentPrompt().accountName, "Ada");
  emulator->AnswerPrompt(false);  // declining leaves the screen up
  EXPECT_EQ(emulator->CurrentPrompt().kind, EmulatorPromptKind::SignIn);
  emulator->AnswerPrompt(true);
  ASSERT_TRUE(WaitForPrompt(*emulator, EmulatorPromptKind::Terms));
  EXPECT_EQ(emulator->CurrentPrompt().termsVersion, "7");
  emulator->AnswerPrompt(true);
  // Readiness is waited for after the terms are accepted, the last screen of the boot; until then
  // the flow has stopped twice for an answer.
  ASSERT_TRUE(listener->WaitFor("BootstrapReady"));
  EXPECT_EQ(TextMember(listener->Named("TermsAccepted")[0].payload, "version"), "7");

  // The server grant of the profile arrives once, as a ServerGrantResult the game must credit.
  ASSERT_TRUE(listener->WaitFor("ServerGrantResult"));
  const std::string grant = listener->Named("ServerGrantResult")[0].payload;
  EXPECT_EQ(TextMember(grant, "source"), "server_grant");
  EXPECT_EQ(TextMember(grant, "authorityMode"), "DIRECT_GAMECENTER");
  EXPECT_EQ(TextMember(grant, "rewardJson"), "{\"coins\":50}");

  // A purchase waits for the confirmation screen: cancel, then buy.
  ASSERT_TRUE(emulator->startConsumablePurchase("coins.small", "cp-1"));
  ASSERT_TRUE(WaitForPrompt(*emulator, EmulatorPromptKind::PurchaseConfirmation));
  EXPECT_EQ(emulator->CurrentPrompt().price, "$0.99");
  EXPECT_EQ(emulator->CurrentPrompt().description, "Few");
  emulator->AnswerPrompt(false);
  ASSERT_TRUE(listener->WaitFor("PurchaseCanceled"));
  EXPECT_EQ(listener->Count("PurchaseVerified"), 0u);
  // The new client purchase id tells the two attempts apart, so finding cp-2 in the verified event
  // proves that the canceled order did not come through late.
  ASSERT_TRUE(emulator->startConsumablePurchase("coins.small", "cp-2"));
  ASSERT_TRUE(WaitForPrompt(*emulator, EmulatorPromptKind::PurchaseConfirmation));
  emulator->AnswerPrompt(true);
  ASSERT_TRUE(listener->WaitFor("PurchaseVerified"));
  EXPECT_EQ(TextMember(listener->Named("PurchaseVerified")[0].payload, "clientPurchaseId"), "cp-2");
  EXPECT_EQ(emulator->CurrentPrompt().kind, EmulatorPromptKind::None);
}

TEST_F(EmulatorPromptTest, UnfinishedOrdersComeBackBehindARecoveryStateAndPendingOnesReportTheProxy) {
  // The purchase and the grant share one product. Its pending flag is what makes the purchase
  // report the proxy_pending chain in the first run.
  const char* profile = R"({"products":[{"id":"coins.slow","priceUsd":"4.99","reward":{"coins":3000},"pending":true}],
                           "serverGrants":[{"id":"g","productId":"coins.slow","reward":{"coins":5}}]})";
  {
    auto emulator = Make(profile);
    emulator->bootstrap();
    // Waiting for the grant and then for the purchase makes sure both orders exist before the run
    // ends. Neither is passed to finishPurchase, and that is what leaves them open for the next
    // run.
    ASSERT_TRUE(listener->WaitFor("ServerGrantResult"));
    ASSERT_TRUE(emulator->startConsumablePurchase("coins.slow", "cp-1"));
    ASSERT_TRUE(listener->WaitFor("PurchaseVerified"));
    const std::vector<RecordedEvent> recovery = listener->Named("RecoveryStateChanged");
    ASSERT_EQ(recovery.size(), 1u);
    EXPECT_EQ(TextMember(recovery[0].payload, "chain"), "proxy_pending");
    ASSERT_TRUE(emulator->WaitIdle());
  }
  // Next run: neither order was finished, so both come again, announced by the purchase recovery chain; the
  // grant is not granted a second time as a new order.
  auto emulator = Make(profile);
  emulator->bootstrap();
  ASSERT_TRUE(listener->WaitFor("PurchaseVerified"));
  ASSERT_TRUE(listener->WaitFor("ServerGrantResult"));
  // Counts are final once the emulator is idle; right after the first event, a duplicate could
  // still be on its way.
  ASSERT_TRUE(emulator->WaitIdle());
  EXPECT_EQ(listener->Count("ServerGrantResult"), 1u);
  const std::vector<RecordedEvent> recovery = listener->Named("RecoveryStateChanged");
  ASSERT_EQ(recovery.size(), 1u);
  EXPECT_EQ(TextMember(recovery[0].payload, "chain"), "purchase");
  const std::vector<std::string> names = listener->Names();
  // Gives the position of the first event with this name. A name that is absent would give
  // names.size(), but the waits and the size check above have shown that both names compared below
  // are present.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  // The game must hear that recovery is under way before the first recovered purchase reaches it.
  EXPECT_LT(at("RecoveryStateChanged"), at("PurchaseVerified"));
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
