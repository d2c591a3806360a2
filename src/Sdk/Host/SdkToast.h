#pragma once
// The host layer's toasts on three channels (payment, gift code, startup), each with one merge key so that a
// new message within the merge window replaces the shown text instead of stacking, and with its priority
// (startup messages go before the others). Also every player-facing text of the host layer. Main thread only.

#include <cstdint>
#include <string>

namespace Velmora::Sdk {

class SdkToast {
 public:
  static constexpr float Duration = 2.2f;
  static constexpr const char* PaymentMergeKey = "sdk.payment.result";
  static constexpr const char* RedeemMergeKey = "sdk.redeem.result";
  static constexpr const char* StartupMergeKey = "sdk.startup";
  static constexpr int32_t PaymentPriority = 10;
  static constexpr int32_t RedeemPriority = 10;
  static constexpr int32_t StartupPriority = 20;

  // Gift codes, redeem channel.
  static constexpr const char* RedeemEmptyInput = "Enter a gift code first";
  static constexpr const char* RedeemFailedRetry = "Redeem failed. Please try again later";
  static constexpr const char* RedeemRewardInvalid = "Redeem failed. Reward is invalid";
  static constexpr const char* RedeemSuccess = "Redeemed successfully";
  static constexpr const char* RedeemNetworkError = "Network error. Please check your connection and try again";
  static constexpr const char* RedeemCodeInvalid = "This gift code is not valid";
  static constexpr const char* RedeemAlreadyUsed = "You have already used this gift code";
  static constexpr const char* RedeemExpired = "This gift code has expired";
  static constexpr const char* RedeemEventEnded = "This gift code event has ended";
  // Purchases, payment channel.
  static constexpr const char* PaymentUnableToStart = "Unable to start payment";
  static constexpr const char* PaymentCanceled = "Payment canceled";
  static constexpr const char* PaymentError = "Payment Error";
  static constexpr const char* PaymentRewardFailed = "Payment failed. Please contact Customer Support";
  static constexpr const char* PaymentSuccess = "Payment successful";
  // Host boot: startup channel and error panel.
  static constexpr const char* ConfigLoadFailed = "Unable to load online service settings. Please retry.";
  static constexpr const char* ServiceStartFailed = "Unable to start online services. Please restart the game.";
  static constexpr const char* SaveRestorePending =
      "Game progress hasn't been restored yet. Tap Retry to restart the game and check your save.";
  // Logout, startup channel.
  static constexpr const char* SignOutFailed = "Sign out failed. Please retry.";

  // Shows text for Duration with the merge key (empty: none) and priority; an empty text is ignored.
  static void Show(const std::string& text, const std::string& mergeKey, int32_t priority);
  static void ShowPayment(const std::string& text) { Show(text, PaymentMergeKey, PaymentPriority); }
  static void ShowRedeem(const std::string& text) { Show(text, RedeemMergeKey, RedeemPriority); }
  static void ShowStartup(const std::string& text) { Show(text, StartupMergeKey, StartupPriority); }
};

}  // namespace Velmora::Sdk
