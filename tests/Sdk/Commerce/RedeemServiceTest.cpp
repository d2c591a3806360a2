#include "Sdk/Commerce/RedeemService.h"

#include <gtest/gtest.h>

#include "Base/HostAtomicFile.h"
#include "Sdk/Commerce/CommerceFixture.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/SdkToast.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"
#include "Support/ToastTexts.h"

namespace Velmora::Sdk::Testing {
namespace {

class RedeemServiceTest : public CommerceTest {
 protected:
  void TearDown() override {
    HostAtomicFile::WriteFailureInjector = nullptr;
    CommerceTest::TearDown();
  }
  static std::string Result(bool ok, const std::string& key, const std::string& extra = "",
                            const std::string& authority = "DIRECT_GAMECENTER") {
    return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"transactionKey\":\"" + key +
           "\",\"authorityMode\":\"" + authority + "\"" + extra + "}";
  }
  static std::string Coins(int amount) { return ",\"rewardJson\":{\"coins\":" + std::to_string(amount) + "}"; }
  // Everything the toast shows or has queued.
  std::vector<std::string> Toasts() {
    StepFrames(2);
    return ::Velmora::Testing::ShownOrWaitingToasts();
  }
  static int Wallet() { return CurrencyController::Get(CurrencyType::Coins); }
  static int Telemetry(const std::string& result) {
    int n = 0;
    for (const std::string& call : FakeNative()->Calls()) {
      if (call.rfind("trackEvent(host_redeem_result,{\"result\":\"" + result + "\"", 0) == 0) ++n;
    }
    return n;
  }
  static std::string RequestId() {
    const auto requests = HostJournal::All("redeem_request");
    return requests.empty() ? std::string() : requests.back()->id;
  }
};

TEST_F(RedeemServiceTest, ErrorCodesAndServerMessagesMapToThePlayersText) {
  struct Case {
    const char* code;
    const char* message;
    const char* text;
  };
  // The message counts just for SERVER_REJECTED: an empty code with "expired" still gives the
  // general text. Matching ignores case and knows Chinese as well as English phrases. It also has
  // an order: "already used and expired" mentions both and comes out as already used. Unknown
  // codes and messages fall back to the general retry text.
  const Case cases[] = {
      {"REDEEM_BUSY", "", "Another gift code is being redeemed. Please try again later."},
      {"SDK_NOT_READY", "", "Online services are not ready. Please try again shortly."},
      {"AUTH_NETWORK", "", "Network error. Please check your connection and try again"},
      {"AUTH_TOKEN_EXPIRED", "", "Your session has expired. Please sign in again."},
      {"TERMS_NOT_ACCEPTED", "", "Please accept the terms of service before redeeming a gift code."},
      {"AUTH_SERVER", "", "Gift code service is temporarily unavailable. Please try again later."},
      {"REDEEM_INVALID_CODE", "", "This gift code is not valid"},
      {"something new", "", "Redeem failed. Please try again later"},
      {"", "expired", "Redeem failed. Please try again later"},
      {"SERVER_REJECTED", "", "Redeem failed. Please try again later"},
      {"SERVER_REJECTED", "Code EXPIRED yesterday", "This gift code has expired"},
      {"SERVER_REJECTED", "活动已关闭", "This gift code event has ended"},
      {"SERVER_REJECTED", "already used and expired", "You have already used this gift code"},
      {"SERVER_REJECTED", "兑换码不存在", "This gift code is not valid"},
      {"SERVER_REJECTED", "Code Cannot Be Empty", "Enter a gift code first"},
      {"SERVER_REJECTED", "quota exceeded", "Redeem failed. Please try again later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " / " + c.message);
    EXPECT_EQ(RedeemService::MapError(c.code, c.message), c.text);
  }
}

TEST_F(RedeemServiceTest, CodesAreTrimmedAndBadOnesNeverReachTheHost) {
  struct Case {
    const char* name;
    std::string code;
    const char* toast;
  };
  // Trimming covers the ideographic space U+3000 as well as blanks, tabs and line breaks, so the
  // second case is empty input and not an invalid code. A line break is dropped at the ends but
  // makes the code invalid when it stands inside.
  const Case cases[] = {
      {"empty", "", SdkToast::RedeemEmptyInput},
      {"spaces and a pasted line break", "  \n\t\u3000 ", SdkToast::RedeemEmptyInput},
      {"129 units", std::string(129, 'A'), SdkToast::RedeemCodeInvalid},
      {"control character inside", "ABC\nDEF", SdkToast::RedeemCodeInvalid},
      {"escape inside", "AB\x1b[2JCD", SdkToast::RedeemCodeInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(RedeemService::Submit(c.code));
    EXPECT_TRUE(ToastShown(c.toast));
  }
  EXPECT_EQ(FakeNative()->CountOf("redeemCode"), 0);
  // A refusal comes before both the journal write and the native call, so neither holds a trace of
  // these codes.
  EXPECT_TRUE(HostJournal::All("redeem_request").empty());

  // 128 units after trimming are sent, trimmed; the journal holds the code's short hash, never the code.
  const std::string longest(128, 'Z');
  // The raw text has 3 + 128 + 2 = 133 characters. It passes because trimming comes before the
  // length check.
  EXPECT_TRUE(RedeemService::Submit(" \r\n" + longest + "  "));
  EXPECT_EQ(FakeNative()->CountOf("redeemCode(" + longest + ")"), 1);
  auto request = HostJournal::Find("redeem_request", RequestId());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->state, "requested");
  EXPECT_EQ(request->codeHash, AccountScope::ShortHash(longest));
  // The whole journal is encoded and searched, so the code would be found in whichever field or
  // entry it had ended up.
  EXPECT_EQ(HostJournal::Encode(*HostJournal::Data()).find(longest), std::string::npos);
  EXPECT_TRUE(RedeemService::IsBusy());
  EXPECT_EQ(RedeemService::Phase(), RedeemPhase::Submitting);

  // A second code while the first is awaited.
  EXPECT_FALSE(RedeemService::Submit("OTHER"));
  EXPECT_TRUE(ToastShown("Another gift code is being redeemed. Please try again later."));
  EXPECT_EQ(FakeNative()->CountOf("redeemCode"), 1);

  // Not ready: nothing is sent either.
  RedeemService::UnloadStatic();
  RedeemService::ResetProcessState();
  SdkHost::SetSessionForTests(1, false);
  EXPECT_FALSE(RedeemService::Submit("CODE"));
  EXPECT_TRUE(ToastShown("Online services are not ready. Please try again shortly."));
}

TEST_F(RedeemServiceTest, AGrantedCodeCreditsOnceAndItsReplayIsADuplicate) {
  ASSERT_TRUE(RedeemService::Submit("WELCOME"));
  const std::string requestId = RequestId();
  RedeemService::HandleEvent("RedeemResult", Result(true, "gift-1", Coins(40)));
  EXPECT_EQ(Wallet(), 140);
  EXPECT_TRUE(HostSaveStore::IsRedeemProcessed("gift-1"));
  // Request and receipt are both gone after a grant. The processed key in the save is what
  // remembers the transaction from here on.
  EXPECT_EQ(HostJournal::Find("redeem_request", requestId), nullptr);
  EXPECT_EQ(HostJournal::Find("redeem", "gift-1"), nullptr) << "a granted receipt is removed";
  EXPECT_EQ(RedeemService::LastSuccessCode().value_or(""), "ok");
  EXPECT_FALSE(RedeemService::IsAwaitingResult());
  EXPECT_EQ(Telemetry("granted"), 1);
  EXPECT_TRUE(ToastShown(SdkToast::RedeemSuccess));

  // The same transaction answered again for a new request: nothing more.
  ASSERT_TRUE(RedeemService::Submit("WELCOME"));
  // The repeated code is accepted and sent as a new request; the duplicate is recognised by the
  // transaction key in the answer, so the balance stays at 100 + 40.
  RedeemService::HandleEvent("RedeemResult", Result(true, "gift-1", Coins(40)));
  EXPECT_EQ(Wallet(), 140);
  EXPECT_EQ(Telemetry("duplicate"), 1);
  EXPECT_TRUE(ToastShown(SdkToast::RedeemAlreadyUsed));
  EXPECT_TRUE(HostJournal::All("redeem").empty());
  // The key followed by a closing quote would be a JSON string ending in the raw transaction key,
  // which no native call may carry.
  for (const std::string& call : FakeNative()->Calls()) EXPECT_EQ(call.find("gift-1\""), std::string::npos) << call;
}

TEST_F(RedeemServiceTest, ResultsTheGameCannotTrustGrantNothing) {
  struct Case {
    const char* name;
    std::string payload;
    const char* toast;
    const char* telemetry;
    const char* receiptState;  // nullptr: no receipt kept
  };
  // A refusal, an empty transaction key or another authority leaves no receipt at all. A result
  // that passes those checks but has an unusable reward keeps one, marked invalid.
  const Case cases[] = {
      {"refused by the server", "{\"ok\":false,\"errorCode\":\"SERVER_REJECTED\",\"message\":\"gift code expired\"}",
       SdkToast::RedeemExpired, "failed", nullptr},
      {"no transaction", Result(true, "", Coins(5)), SdkToast::RedeemFailedRetry, "missing_transaction", nullptr},
      {"another authority", Result(true, "g-auth", Coins(5), "CLIENT"), SdkToast::RedeemFailedRetry,
       "missing_transaction", nullptr},
      {"unreadable reward", Result(true, "g-bad", ",\"rewardJson\":\"{not json\""), SdkToast::RedeemRewardInvalid,
       "invalid_reward", "invalid"},
      {"empty reward", Result(true, "g-empty", ",\"reward\":{}"), SdkToast::RedeemRewardInvalid, "invalid_reward",
       "invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also checks that the case before released the service, since an outstanding request would
    // refuse this one.
    ASSERT_TRUE(RedeemService::Submit("CODE"));
    const std::string requestId = RequestId();
    RedeemService::HandleEvent("RedeemResult", c.payload);
    EXPECT_EQ(Wallet(), 100);
    EXPECT_FALSE(RedeemService::IsAwaitingResult());
    EXPECT_EQ(HostJournal::Find("redeem_request", requestId), nullptr);
    // Counts add up over the loop: missing_transaction and invalid_reward each belong to two
    // cases, so the second of each pair sees 2.
    EXPECT_GE(Telemetry(c.telemetry), 1);
    EXPECT_TRUE(ToastShown(c.toast));
    if (c.receiptState != nullptr) {
      const auto receipts = HostJournal::All("redeem");
      ASSERT_FALSE(receipts.empty());
      EXPECT_EQ(receipts.back()->state, c.receiptState);
    }
  }

  // A result nobody in this process asked for is quarantined.
  RedeemService::HandleEvent("RedeemResult", Result(true, "g-orphan", Coins(9)));
  EXPECT_EQ(HostJournal::Find("redeem", "g-orphan")->state, "quarantined_no_process_request");
  EXPECT_EQ(Telemetry("orphan_success"), 1);

  // Asked under one account, answered under another: quarantined under the asking account.
  ASSERT_TRUE(RedeemService::Submit("CODE"));
  FakeNative()->userId = "player-two";
  // The current account changes between question and answer, while the awaited request still
  // belongs to player-one.
  AccountScope::Capture();
  RedeemService::HandleEvent("RedeemResult", Result(true, "g-other", Coins(9)));
  auto receipt = HostJournal::Find("redeem", "g-other");
  ASSERT_NE(receipt, nullptr);
  EXPECT_EQ(receipt->state, "quarantined_account_mismatch");
  EXPECT_EQ(receipt->accountHash, AccountScope::Hash("player-one"));
  EXPECT_EQ(Wallet(), 100);

  // Not an object at all.
  RedeemService::HandleEvent("RedeemResult", "[1,2]");
  EXPECT_GT(Logs().Count("[Velmora][SDK] RedeemResult payload is not an object."), 0u);
}

TEST_F(RedeemServiceTest, AResultAcrossASessionResetIsQuarantinedAndLocksRedeeming) {
  ASSERT_TRUE(RedeemService::Submit("CODE"));
  const std::string requestId = RequestId();
  RedeemService::Reset();  // the host session stops with the request outstanding
  // The new session is ready, so the refusals below come from the lock and not from missing
  // readiness.
  SdkHost::SetSessionForTests(3, true);
  EXPECT_TRUE(RedeemService::IsAttributionLocked());
  EXPECT_NE(RedeemService::AttributionLockReason().find("session reset with an unresolved native redeem"),
            std::string::npos);
  EXPECT_FALSE(RedeemService::CanSubmit());
  EXPECT_FALSE(RedeemService::Submit("ANOTHER"));
  EXPECT_TRUE(ToastShown(SdkToast::RedeemFailedRetry));
  EXPECT_GT(Logs().Count("[Velmora][SDK] redeem is disabled for this process: "), 0u);

  RedeemService::HandleEvent("RedeemResult", Result(true, "g-late", Coins(50)));
  EXPECT_EQ(Wallet(), 100);
  // The late result cannot be tied to the old request with certainty, so receipt and request both
  // get the quarantine state and the 50 coins are not credited.
  EXPECT_EQ(HostJournal::Find("redeem", "g-late")->state, "quarantined_process_rebuild");
  EXPECT_EQ(HostJournal::Find("redeem_request", requestId)->state, "quarantined_process_rebuild");
  EXPECT_EQ(Telemetry("quarantined_process_rebuild"), 1);
  // An in-process reboot keeps the lock: a new process is the only way out.
  RedeemService::UnloadStatic();
  EXPECT_TRUE(RedeemService::IsAttributionLocked());
}

TEST_F(RedeemServiceTest, AReceiptLeftPendingByAFailedSaveIsGrantedAtTheNextStart) {
  ASSERT_TRUE(RedeemService::Submit("CODE"));
  // Every path without "journal" in it fails, so the receipt can be stored while the commit of
  // coins and key cannot.
  HostAtomicFile::WriteFailureInjector = [](const std::string& temp) {
    return temp.find("journal") == std::string::npos ? std::string("disk full") : std::string();
  };
  RedeemService::HandleEvent("RedeemResult", Result(true, "g-pending", Coins(70)));
  EXPECT_EQ(Wallet(), 100);
  // The receipt is written before the grant is tried, which is why the reward survives the failed
  // save.
  EXPECT_EQ(HostJournal::Find("redeem", "g-pending")->state, "pending");
  EXPECT_EQ(Telemetry("save_failed"), 1);
  HostAtomicFile::WriteFailureInjector = nullptr;

  // A request of an older session that never got its answer is abandoned by the same recovery.
  std::string staleId;
  std::string error;
  // Put straight into the journal, past Submit, so the service is not awaiting it and recovery
  // finds it as a leftover.
  ASSERT_TRUE(HostJournal::TryMarkRedeemRequested(AccountScope::CurrentAccountHash(), "0123456789abcdef", 0, staleId,
                                                  error));
  SdkHost::SetSessionForTests(2, true);
  // Compared as a count, because toasts from the failed attempt above may still be listed.
  const size_t toastsBefore = Toasts().size();
  RedeemService::RecoverReceipts();
  // 100 + 70, taken from the stored receipt without another event from the host.
  EXPECT_EQ(Wallet(), 170);
  EXPECT_EQ(HostJournal::Find("redeem", "g-pending"), nullptr);
  EXPECT_EQ(HostJournal::Find("redeem_request", staleId)->state, "abandoned");
  EXPECT_EQ(Telemetry("recovered"), 1);
  EXPECT_EQ(Toasts().size(), toastsBefore) << "recovery shows no toast";
  // The receipt went away with the grant, so a second recovery has nothing left to credit.
  RedeemService::RecoverReceipts();
  EXPECT_EQ(Wallet(), 170);
}

TEST_F(RedeemServiceTest, AReceiptThatCannotBeWrittenGrantsNothingAndKeepsTheRequest) {
  ASSERT_TRUE(RedeemService::Submit("CODE"));
  const std::string requestId = RequestId();
  // Set after Submit, because the request itself is written to the journal. The save stays
  // writable here, so the unchanged wallet shows that no grant is made without a stored receipt.
  HostAtomicFile::WriteFailureInjector = [](const std::string& temp) {
    return temp.find("journal") != std::string::npos ? std::string("disk full") : std::string();
  };
  RedeemService::HandleEvent("RedeemResult", Result(true, "g-nowrite", Coins(70)));
  HostAtomicFile::WriteFailureInjector = nullptr;
  EXPECT_EQ(Wallet(), 100);
  EXPECT_EQ(Telemetry("receipt_failed"), 1);
  EXPECT_NE(HostJournal::Find("redeem_request", requestId), nullptr);
  // Waiting ends although the request entry stays in the journal; the two are kept separately.
  EXPECT_FALSE(RedeemService::IsAwaitingResult());
  EXPECT_GT(Logs().Count("[Velmora][SDK] redeem receipt persist failed: "), 0u);
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
