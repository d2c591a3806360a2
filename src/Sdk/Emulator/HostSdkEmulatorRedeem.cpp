// The emulator's gift-code flow: a redeem request and its verdict.

#include "Sdk/Emulator/HostSdkEmulator.h"

#include "Base/RandomId.h"
#include "Engine/Errors.h"
#include "Sdk/Emulator/EmulatorFlows.h"
#include "Base/Text/JsonWriter.h"

namespace Velmora::Sdk {

namespace {

// Redeems gift codes one at a time. redeemCode claims redeemInFlight, announces REDEEMING and
// posts FinishRedeem, which releases the claim, decides the verdict under the lock and emits
// RedeemResult followed by IDLE. Successful codes are stored per user in state.usedCodes, which is
// how a second try is refused. A code whose outcome is Timeout ends without either event.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // A text of blanks only returns here and later becomes EMPTY_INPUT; passing npos on to substr
  // would throw.
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  // For " AB12 " first is 1 and last is 4, so four characters are kept.
  return text.substr(first, last - first + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Gift codes

void HostSdkEmulator::redeemCode(const std::string& code) {
  bool busy;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Test and claim share one lock, so two simultaneous calls cannot both start. A busy call
    // writes true over true and leaves the running claim as it was.
    busy = redeemInFlight;
    redeemInFlight = true;
  }
  if (busy) {
    worker.Post([this] {
      Emit("RedeemResult", JsonWriter()
                               .Bool("ok", false)
                               .Text("errorCode", "REDEEM_BUSY")
                               .Text("message", "another gift code is being redeemed")
                               .Text("transactionKey", "")
                               .Text("authorityMode", AuthorityMode)
                               .Finish());
    });
    return;
  }
  worker.Post([this] { Emit("RedeemStateChanged", JsonWriter().Text("state", "REDEEMING").Finish()); });
  PostStep("redeem", [this, code] { FinishRedeem(code); });
}

void HostSdkEmulator::FinishRedeem(const std::string& rawCode) {
  const std::string code = Trim(rawCode);
  std::string errorCode;
  std::string message;
  std::string transactionKey;
  std::string rewardJson;
  bool answer = true;
  bool persist = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Released before the verdict, so every outcome, Timeout included, lets the next code in.
    redeemInFlight = false;
    const std::string& userId = state.signedInUserId;
    auto entry = profile.giftCodes.find(code);
    // Acceptance of whatever version is enough here, while BootTerms insists on the current one.
    const bool termsOk = state.termsAccepted.count(userId) != 0;
    if (code.empty()) {
      errorCode = "EMPTY_INPUT";
      message = "code cannot be empty";
    } else if (initState != InitState::Ok) {
      errorCode = "SDK_NOT_READY";
      message = "sdk not initialized";
    } else if (SignedInAccountLocked() == nullptr) {
      errorCode = "UNAUTHORIZED";
      message = "not signed in";
    } else if (!termsOk) {
      errorCode = "TERMS_NOT_ACCEPTED";
      // Asked only after the input, initialization, sign-in and terms checks pass, so a call that
      // fails those takes no refusal.
      message = "terms not accepted";
    } else if (TakeRefusalLocked(EmulatorRefusal::Redeem)) {
      errorCode = "NETWORK_ERROR";
      // The order of this test matters: entry may be dereferenced only once it is known not to be
      // end().
      message = "emulated network failure";
    } else if (entry == profile.giftCodes.end() || entry->second.outcome == GiftCodeOutcome::Invalid) {
      errorCode = "REDEEM_INVALID_CODE";
      message = "gift code not found";
    } else {
      const EmulatorGiftCode& gift = entry->second;
      auto& used = state.usedCodes[userId];
      switch (gift.outcome) {
        case GiftCodeOutcome::Timeout:
          answer = false;  // the server never answers
          break;
        case GiftCodeOutcome::Used:
          errorCode = "SERVER_REJECTED";
          message = "gift code already used";
          break;
        case GiftCodeOutcome::Expired:
          errorCode = "SERVER_REJECTED";
          message = "gift code expired";
          break;
        case GiftCodeOutcome::Error:
          errorCode = gift.errorCode.empty() ? "SERVER_REJECTED" : gift.errorCode;
          message = gift.message;
          break;
        case GiftCodeOutcome::Success:
          // Looked up per user, so one account's use of a code does not block another's.
          if (used.count(code) != 0) {
            errorCode = "SERVER_REJECTED";
            message = "gift code already used";
          } else {
            transactionKey = "emu-redeem-" + NewRandomHexId();
            rewardJson = gift.rewardJson;
            used[code] = transactionKey;
            persist = true;
          }
          break;
        // Already answered by the branch above; the case only completes the switch.
        case GiftCodeOutcome::Invalid:
          break;
      }
      // The profile's own code and text replace the defaults: an Expired gift with errorCode "X"
      // reports "X". Success is left out, so a repeated code keeps SERVER_REJECTED.
      if (!gift.errorCode.empty() && gift.outcome != GiftCodeOutcome::Success) errorCode = gift.errorCode;
      if (!gift.message.empty() && gift.outcome != GiftCodeOutcome::Success) message = gift.message;
    }
  }
  if (!answer) return;
  // The code counts as used before the answer leaves, as on a server: a lost answer never frees it again.
  if (persist) SaveState();
  JsonWriter result;
  // Success is read from the empty errorCode, so a refusal added above must set one or it would be
  // reported as ok.
  result.Bool("ok", errorCode.empty())
      .Text("errorCode", errorCode)
      .Text("message", errorCode.empty() ? "ok" : message)
      .Text("transactionKey", transactionKey)
      .Text("authorityMode", AuthorityMode);
  if (!rewardJson.empty()) result.Text("rewardJson", rewardJson);
  Emit("RedeemResult", result.Finish());
  Emit("RedeemStateChanged", JsonWriter().Text("state", "IDLE").Finish());
}

}  // namespace Velmora::Sdk
