// The emulator's store flow: products, purchases, verification, finishing and recovery after a restart.

#include "Sdk/Emulator/HostSdkEmulator.h"

#include <algorithm>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/RandomId.h"
#include "Sdk/Emulator/EmulatorFlows.h"
#include "Base/Text/JsonWriter.h"

namespace Velmora::Sdk {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& item : list) {
    if (item == value) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Store

bool HostSdkEmulator::canUsePayments() {
  std::lock_guard<std::mutex> lock(mutex);
  return initState == InitState::Ok && profile.payments;
}

std::optional<std::string> HostSdkEmulator::getLocalizedProductPrice(const std::string& productId) {
  const EmulatorProduct* product = profile.FindProduct(productId);
  if (product == nullptr) return std::nullopt;
  return product->price;
}

void HostSdkEmulator::registerConsumableProducts(const std::string& productsJson) {
  worker.Post([this, productsJson] {
    JsonValue root;
    std::string error;
    if (!MiniJson::TryParse(std::string_view(productsJson), root, error) || !root.IsArray()) {
      EmitSdkLog("warn", "registerConsumableProducts expects a JSON array");
      return;
    }
    std::vector<std::string> ids;
    for (const JsonValue& item : root.Items()) {
      const std::string* id = JsonX::GetString(&item, "productId");
      if (id == nullptr) continue;
      if (profile.FindProduct(*id) == nullptr) EmitSdkLog("warn", "registered product is unknown to the store: " + *id);
      ids.push_back(*id);
    }
    std::lock_guard<std::mutex> lock(mutex);
    registeredProducts = std::move(ids);
  });
}

void HostSdkEmulator::startPurchase(const std::string& productId) { startConsumablePurchase(productId, NewRandomHexId()); }

bool HostSdkEmulator::startConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (initState != InitState::Ok || SignedInAccountLocked() == nullptr || !profile.payments || productId.empty() ||
        clientPurchaseId.empty() || TakeRefusalLocked(EmulatorRefusal::StartPurchase)) {
      return false;
    }
  }
  PostStep("purchase", [this, productId, clientPurchaseId] { RunPurchase(productId, clientPurchaseId, ""); });
  return true;
}

void HostSdkEmulator::RunPurchase(const std::string& productId, const std::string& clientPurchaseId,
                                  const std::string& transactionKey) {
  const std::string ids =
      JsonWriter().Text("clientPurchaseId", clientPurchaseId).Text("productId", productId).Finish();
  Emit("PurchaseStarted", ids);
  const EmulatorProduct* product = profile.FindProduct(productId);
  const EmulatorFailures& f = profile.failures;
  std::string failure;  // the event that ends the flow unpaid, if any
  std::string errorCode;
  int billingCode = 0;
  if (product == nullptr || !product->enabled) {
    failure = "PurchaseStartFailed";
    errorCode = "PRODUCT_NOT_FOUND";
    billingCode = 4;
  } else if (f.startFailAllPurchases || Contains(f.startFailedProducts, productId)) {
    failure = "PurchaseStartFailed";
    errorCode = "BILLING_UNAVAILABLE";
    billingCode = 3;
  } else if (f.cancelAllPurchases || Contains(f.canceledProducts, productId)) {
    failure = "PurchaseCanceled";
  }
  if (!failure.empty()) {
    // Nothing was paid: an order recorded ahead of the flow goes away again.
    if (!transactionKey.empty()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(state.purchases, [&](const EmulatorPurchaseRecord& r) { return r.transactionKey == transactionKey; });
      }
      SaveState();
    }
    if (errorCode.empty()) {
      Emit(failure, ids);
    } else {
      Emit(failure, JsonWriter()
                        .Text("clientPurchaseId", clientPurchaseId)
                        .Text("productId", productId)
                        .Text("errorCode", errorCode)
                        .Int("billingResponseCode", billingCode)
                        .Finish());
    }
    return;
  }
  // A purchase the player started waits for the confirmation screen when the profile asks for it.
  if (profile.manualPurchaseConfirmation && transactionKey.empty()) {
    std::lock_guard<std::mutex> lock(mutex);
    pendingConfirmation = PendingConfirmation{productId, clientPurchaseId};
    return;
  }
  CompletePayment(productId, clientPurchaseId, transactionKey);
}

void HostSdkEmulator::CompletePayment(const std::string& productId, const std::string& clientPurchaseId,
                                      const std::string& transactionKey) {
  const EmulatorProduct* product = profile.FindProduct(productId);
  // Paid: the store keeps the order from here on until the game finishes it, so a kill before the
  // verification still delivers it after the next bootstrap.
  std::string key = transactionKey;
  if (key.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      key = RecordOrderLocked(productId, clientPurchaseId).transactionKey;
    }
    SaveState();
  }
  if (product != nullptr && product->pending) {
    Emit("PurchasePending",
         JsonWriter().Text("clientPurchaseId", clientPurchaseId).Text("productId", productId).Finish());
    // The payment waits at the platform's proxy; its recovery chain reports that before the verification.
    Emit("RecoveryStateChanged", JsonWriter().Text("chain", "proxy_pending").Int("attempt", 0).Finish());
  }
  PostStep("verify", [this, key] { VerifyPurchase(key); });
}

EmulatorPurchaseRecord& HostSdkEmulator::RecordOrderLocked(const std::string& productId,
                                                           const std::string& clientPurchaseId) {
  const EmulatorProduct* product = profile.FindProduct(productId);
  EmulatorPurchaseRecord record;
  record.transactionKey = "emu-txn-" + NewRandomHexId();
  record.productId = productId;
  record.clientPurchaseId = clientPurchaseId;
  record.rewardJson = product == nullptr ? "{}" : product->serverRewardJson.value_or(product->rewardJson);
  record.userId = state.signedInUserId;
  record.verified = false;
  state.purchases.push_back(record);
  return state.purchases.back();
}

void HostSdkEmulator::VerifyPurchase(const std::string& transactionKey) {
  EmulatorPurchaseRecord record;
  {
    std::lock_guard<std::mutex> lock(mutex);
    EmulatorPurchaseRecord* stored = state.FindPurchase(transactionKey);
    if (stored == nullptr || stored->finished) return;
    stored->verified = true;
    record = *stored;
  }
  // The verification reaches disk before the game hears of it.
  SaveState();
  Emit(IsServerGrant(record) ? "ServerGrantResult" : "PurchaseVerified", PurchaseVerifiedPayload(record));
}

bool HostSdkEmulator::IsServerGrant(const EmulatorPurchaseRecord& record) {
  return record.transactionKey.rfind("emu-grant-", 0) == 0;
}

std::string HostSdkEmulator::PurchaseVerifiedPayload(const EmulatorPurchaseRecord& record) const {
  return JsonWriter()
      .Text("transactionKey", record.transactionKey)
      .Text("productId", record.productId)
      .Text("clientPurchaseId", record.clientPurchaseId)
      .Text("authorityMode", AuthorityMode)
      .Text("source", IsServerGrant(record) ? "server_grant" : "purchase")
      .Text("rewardJson", record.rewardJson)
      .Finish();
}

void HostSdkEmulator::finishPurchase(const std::string& transactionKey, bool localHandled) {
  worker.Post([this, transactionKey, localHandled] {
    bool known;
    {
      std::lock_guard<std::mutex> lock(mutex);
      EmulatorPurchaseRecord* record = state.FindPurchase(transactionKey);
      known = record != nullptr;
      if (known) {
        record->finished = true;
        record->localHandled = localHandled;
      }
    }
    if (known) SaveState();
    // A finish the game did not handle ends the order on the device; the platform keeps it for its own
    // (server-side) handling instead of delivering it again.
    const char* finalization = !known ? "UNKNOWN_TRANSACTION" : localHandled ? "CONSUMED" : "KEPT_FOR_SERVER";
    Emit("PurchaseFinished", JsonWriter()
                                 .Text("transactionKey", transactionKey)
                                 .Bool("localHandled", localHandled)
                                 .Text("finalizationState", finalization)
                                 .Finish());
  });
}

// After each bootstrap: orders the game never finished come again (as a real store redelivers them; to the
// account that paid, or to whoever is signed in when the store belongs to the device), so do
// finished ones when the profile loses finish acknowledgements; orders paid but not yet verified when the last
// run stopped are verified now; then the profile's own purchases start once. A profile purchase is recorded as
// an order in the same state write that marks it started, so no kill can leave it started but lost.
void HostSdkEmulator::RecoverPurchases() {
  std::vector<EmulatorPurchaseRecord> redeliver;
  std::vector<std::string> toVerify;
  std::vector<EmulatorPurchaseRecord> toStart;
  std::vector<std::string> grantsToVerify;
  int64_t attempt = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string userId = state.signedInUserId;
    if (userId.empty()) return;
    for (const EmulatorPurchaseRecord& record : state.purchases) {
      if (record.userId != userId && !profile.deviceStore) continue;
      if (!record.verified) toVerify.push_back(record.transactionKey);
      else if (!record.finished || (record.localHandled && profile.loseFinishAcknowledgement)) redeliver.push_back(record);
    }
    for (const EmulatorPendingPurchase& pending : profile.pendingPurchases) {
      if (state.startedPendingPurchases.insert(userId + "\n" + pending.id).second) {
        toStart.push_back(RecordOrderLocked(pending.productId, NewRandomHexId()));
      }
    }
    // Server grants: the server has granted these to the account; each is an order recorded once, delivered
    // as a ServerGrantResult until the game finishes it.
    for (const EmulatorServerGrant& grant : profile.serverGrants) {
      if (!state.startedPendingPurchases.insert(userId + "\ngrant:" + grant.id).second) continue;
      EmulatorPurchaseRecord record;
      record.transactionKey = "emu-grant-" + NewRandomHexId();
      record.productId = grant.productId;
      record.rewardJson = grant.rewardJson;
      record.userId = userId;
      record.verified = false;
      state.purchases.push_back(record);
      grantsToVerify.push_back(record.transactionKey);
    }
    if (!redeliver.empty()) attempt = recoveryAttempt++;
  }
  if (!toStart.empty() || !grantsToVerify.empty()) SaveState();
  if (!redeliver.empty()) {
    Emit("RecoveryStateChanged", JsonWriter().Text("chain", "purchase").Int("attempt", attempt).Finish());
  }
  for (const EmulatorPurchaseRecord& record : redeliver) {
    Emit(IsServerGrant(record) ? "ServerGrantResult" : "PurchaseVerified", PurchaseVerifiedPayload(record));
  }
  for (const std::string& key : grantsToVerify) PostStep("verify", [this, key] { VerifyPurchase(key); });
  for (const std::string& key : toVerify) PostStep("verify", [this, key] { VerifyPurchase(key); });
  for (const EmulatorPurchaseRecord& order : toStart) {
    PostStep("purchase", [this, order] { RunPurchase(order.productId, order.clientPurchaseId, order.transactionKey); });
  }
}

}  // namespace Velmora::Sdk
