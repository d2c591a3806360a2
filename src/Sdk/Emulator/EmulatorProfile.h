#pragma once
// What the host SDK emulator does, read from a profile JSON file (the members are documented in README.md
// beside this header). Every member is optional; a missing member takes the default named here, so "{}" is
// a valid profile: one account signed in automatically, terms accepted automatically, no products.
//
// Profile members (top level):
//   accounts          [{ "userId": text, "displayName": text }]   default one account "emulator-player"
//   activeAccount     text: userId signed in by bootstrap        default the first account
//   login             "auto" | "interactive" (bootstrap waits for loginInteractive)      default "auto"
//   terms             { "mode": "auto" | "manual" (waits for acceptLegalDocuments), "version": text }
//   builtinUi         bool: installBuiltinUi's answer                                    default true
//   payments          bool: canUsePayments's answer                                      default true
//   products          [{ "id", "price" (localized text), "priceUsd", "reward" (JSON value), "layout",
//                        "description", "enabled", "pending" (bool: PurchasePending before verification),
//                        "serverReward" (JSON value the verification carries; default: the reward) }]
//   catalogRevision   int ≥ 0                                                            default 1
//   giftCodes         { code: { "outcome": "success" | "used" | "expired" | "invalid" | "timeout" | "error",
//                              "reward": JSON value, "errorCode": text, "message": text } }
//   pendingPurchases  [{ "id": text, "productId": text }]: started and verified once after the first bootstrap
//   loseFinishAcknowledgement  bool: finished purchases are delivered again at every bootstrap
//   deviceStore       bool: the store belongs to the device, so its open orders are verified and delivered
//                     whoever is signed in (default false: only to the account that paid)
//   delaysMs          { kind: ms from 0 to one day } for kinds init, bootstrapStep, purchase, verify, redeem, catalog,
//                     cloudDebounce (default 500), cloudSave, telemetry; "default" applies to the others
//   serverGrants      [{ "id": text, "productId": text, "reward": JSON value }]: granted by the server once per
//                     account after a bootstrap (ServerGrantResult)
//   purchaseConfirmation  "auto" | "manual": manual waits for the player on the built-in confirmation screen
//   failures          { "init": { "errorCode", "message", "mode": "event" | "throw" | "throwSilently" },
//                       "readyWithoutAccount": bool, "bootstrapBlocked": { "errorCode", "retryable" },
//                       "purchaseCanceled": [productId] | true, "purchaseStartFailed": [productId] | true,
//                       "catalog": { "httpStatus", "code", "errorCode", "message" }, "cloudSave": bool }
//   stateFolder       path of the emulator's own state           default "host-sdk-emulator"
//   cloudFolder       path of the shared cloud store             default "host-sdk-emulator/cloud"
// Relative folders are resolved against the data directory handed to the emulator.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Sdk {

struct EmulatorAccount {
  std::string userId;
  std::string displayName;
};

struct EmulatorProduct {
  std::string id;
  std::string price;        // localized price text, e.g. "$0.99"
  std::string priceUsd;     // catalog price without sign, e.g. "0.99" ("" allowed)
  std::string rewardJson;   // canonical JSON text of the reward value
  // The reward the verification carries as rewardJson (canonical JSON text); the game adds it to the offer's
  // own reward. Absent: the product's reward is sent.
  std::optional<std::string> serverRewardJson;
  std::string layout = "medium";
  std::string description;  // "" when none
  bool enabled = true;
  bool pending = false;     // PurchasePending before the verification
};

enum class GiftCodeOutcome { Success, Used, Expired, Invalid, Timeout, Error };

struct EmulatorGiftCode {
  GiftCodeOutcome outcome = GiftCodeOutcome::Invalid;
  std::string rewardJson;  // canonical JSON text ("" when none)
  std::string errorCode;   // for Error (and to override the others)
  std::string message;     // server message override
};

struct EmulatorPendingPurchase {
  std::string id;
  std::string productId;
};

struct EmulatorServerGrant {
  std::string id;
  std::string productId;
  std::string rewardJson;
};

struct EmulatorFailures {
  std::optional<std::string> initErrorCode;  // set: initialize answers a failure
  std::string initMessage = "emulated initialization failure";
  // "event": the call succeeds and OnInitResult reports the failure later; "throw": the native call fails
  // after queuing OnInitResult with its message; "throwSilently": the native call fails and sends nothing.
  std::string initMode = "event";
  bool readyWithoutAccount = false;  // bootstrap reports ready without signing anyone in
  std::optional<std::string> bootstrapBlockedCode;  // set: bootstrap stops with BootstrapBlocked
  bool bootstrapBlockedRetryable = false;
  bool cancelAllPurchases = false;
  std::vector<std::string> canceledProducts;
  bool startFailAllPurchases = false;
  std::vector<std::string> startFailedProducts;
  bool catalogFails = false;
  int64_t catalogHttpStatus = 503;
  int64_t catalogCode = -1;
  std::string catalogErrorCode = "SERVER_ERROR";
  std::string catalogMessage = "emulated catalog failure";
  bool cloudSaveFails = false;
  bool flushTelemetryRaises = false;  // the native flushTelemetry call raises
};

class EmulatorProfile {
 public:
  std::vector<EmulatorAccount> accounts;
  std::string activeAccount;
  bool interactiveLogin = false;
  bool manualTerms = false;
  std::string termsVersion = "1";
  bool builtinUi = true;
  bool payments = true;
  std::vector<EmulatorProduct> products;
  int64_t catalogRevision = 1;
  std::map<std::string, EmulatorGiftCode> giftCodes;
  std::vector<EmulatorPendingPurchase> pendingPurchases;
  std::vector<EmulatorServerGrant> serverGrants;
  bool manualPurchaseConfirmation = false;
  bool loseFinishAcknowledgement = false;
  // The store's orders belong to the device's store account, not to the signed-in player: after a bootstrap
  // every open order is verified and delivered, whoever is signed in now.
  bool deviceStore = false;
  std::map<std::string, int64_t> delaysMs;
  EmulatorFailures failures;
  std::string stateFolder = "host-sdk-emulator";
  std::string cloudFolder = "host-sdk-emulator/cloud";

  // The default profile: one account "emulator-player" ("Emulator Player"), nothing else.
  EmulatorProfile();

  // Reads a profile text; false with a one-line error naming the member at fault.
  static bool TryParse(const std::string& json, EmulatorProfile& profile, std::string& error);
  // Reads a profile file; false with "cannot read profile <path>: <reason>" or the parse error.
  static bool TryLoadFile(const std::string& path, EmulatorProfile& profile, std::string& error);

  // Delay for an event kind: its own entry, else "default", else 0 (cloudDebounce defaults to 500).
  int64_t DelayMs(const std::string& kind) const;
  // The product with that id, or nullptr.
  const EmulatorProduct* FindProduct(const std::string& productId) const;
  // The account with that id, or nullptr.
  const EmulatorAccount* FindAccount(const std::string& userId) const;
  // The account bootstrap signs in (activeAccount, else the first), or nullptr when there is none.
  const EmulatorAccount* ActiveAccount() const;
};

}  // namespace Velmora::Sdk
