#include "Sdk/Commerce/PurchaseService.h"

#include <vector>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/RandomId.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Sdk/Commerce/RewardGrantService.h"
#include "Sdk/Commerce/RewardParser.h"
#include "Sdk/Commerce/StoreCatalog.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostDiagnostics.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/HostProgressSave.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"
#include "Sdk/Host/SdkToast.h"

namespace Velmora::Sdk {

namespace {

// Journal entries are found by this text together with the client purchase id; the journal dump in
// CommerceTool compares against the same text.
constexpr const char* Kind = "purchase";
constexpr const char* DirectAuthority = "DIRECT_GAMECENTER";

// The purchase in progress. A default State means idle, and assigning one clears the fields
// together, so no id or flag of an old purchase carries over.
struct State {
  bool isBusy = false;
  std::optional<std::string> activeClientPurchaseId;
  int32_t activeGeneration = 0;
  // Set by a recovery event; a start failure that follows is then shown as PaymentError instead of
  // PaymentUnableToStart.
  bool verifyingActivePurchase = false;
};

// The state is built on first use, so it is ready even for code that runs during static
// initialisation.
State& S() {
  static State state;
  return state;
}

SimpleEvent& StateChangedEvent() {
  static SimpleEvent event;
  return event;
}

// A text member, or "" when absent or of another type.
std::string Text(const JsonValue* payload, const char* name) {
  const JsonValue* value = JsonX::Get(payload, name);
  return value != nullptr && value->IsString() ? value->StringValue() : std::string();
}

// An empty id never matches, so an event without clientPurchaseId is not taken for the active
// purchase.
bool IsActive(const std::string& clientPurchaseId) {
  return !clientPurchaseId.empty() && S().activeClientPurchaseId == clientPurchaseId;
}

void Telemetry(const char* result, const std::string& productId, const std::string& transactionKey, size_t valid,
               int32_t skipped, const char* errorCode) {
  HostDiagnostics::PurchaseResult(result, productId, transactionKey, static_cast<int32_t>(valid), skipped, errorCode);
}

// The server's reward as JSON text: a text member unchanged, an object or array in canonical form.
std::optional<std::string> ServerReward(const JsonValue* payload) {
  // rewardJson is used when it is text, an object or an array; any other type falls back to
  // reward. With rewardJson 5 and reward {"gold":10}, the second is used. An empty text in
  // rewardJson still counts as present and is returned as it is.
  const JsonValue* value = JsonX::Get(payload, "rewardJson");
  if (value == nullptr || !(value->IsString() || value->IsObject() || value->IsArray())) {
    value = JsonX::Get(payload, "reward");
  }
  if (value == nullptr) return std::nullopt;
  if (value->IsString()) return value->StringValue();
  if (value->IsObject() || value->IsArray()) return JsonX::Canonicalize(value);
  return std::nullopt;
}

// Tells the host whether the order was handled. A platform call that raises must not end the handling
// half-way (the store would stay busy); the order is not finished then, so the host delivers it again and
// that delivery is answered from the save.
void FinishOrder(const std::string& transactionKey, bool localHandled) {
  try {
    SdkBridge::FinishPurchase(transactionKey, localHandled);
  } catch (const std::exception& failure) {
    Kiln::Log::Error(std::string("[Velmora][SDK] purchase finish could not be sent: ") + Kiln::ErrorTypeName(failure));
  }
}

}  // namespace

bool PurchaseService::IsBusy() { return S().isBusy; }

const std::optional<std::string>& PurchaseService::ActiveClientPurchaseId() { return S().activeClientPurchaseId; }

void PurchaseService::AddStateChanged(const SimpleCallback& callback) { StateChangedEvent().Add(callback); }

void PurchaseService::RemoveStateChanged(const SimpleCallback& callback) { StateChangedEvent().Remove(callback); }

// Listeners are told and stay registered, unlike in UnloadStatic, which drops them without a call.
// Journal entries are not touched, so an order started before the reset can still be verified.
void PurchaseService::Reset() {
  S() = State{};
  StateChangedEvent().Raise();
}

void PurchaseService::UnloadStatic() {
  S() = State{};
  StateChangedEvent().Clear();
}

bool PurchaseService::BeginPurchase(const StoreOffer* offer) {
  if (offer == nullptr) return false;
  if (!SdkHost::IsReady() || !SdkBridge::CanUsePayments() || S().isBusy) {
    SdkToast::ShowPayment(SdkToast::PaymentUnableToStart);
    return false;
  }
  auto entry = std::make_shared<HostJournalEntry>();
  std::string error;
  try {
    entry->id = NewRandomHexId();
  } catch (const std::exception&) {
    entry->id.clear();  // TryUpsert refuses an entry without id
  }
  entry->kind = Kind;
  entry->accountHash = AccountScope::CurrentAccountHash();
  entry->productId = offer->ProductId;
  entry->rewardsJson = offer->RewardsJson;
  entry->state = "created";
  entry->generation = SdkHost::Generation();
  if (!HostJournal::TryUpsert(entry, error)) {
    Kiln::Log::Error("[Velmora][SDK] purchase snapshot persist failed: " + error);
    SdkToast::ShowPayment(SdkToast::PaymentUnableToStart);
    return false;
  }
  bool started = false;
  try {
    started = SdkBridge::StartConsumablePurchase(offer->ProductId, entry->id);
  } catch (const std::exception& failure) {
    // A platform call that raises has not started the purchase: its entry goes and the player is told, as
    // for a refused start, instead of a "created" entry left behind with no word on screen.
    Kiln::Log::Error(std::string("[Velmora][SDK] purchase could not be started: ") + Kiln::ErrorTypeName(failure));
  }
  if (!started) {
    HostJournal::TryRemove(Kind, entry->id, error);
    SdkToast::ShowPayment(SdkToast::PaymentUnableToStart);
    return false;
  }
  State& s = S();
  s.isBusy = true;
  s.activeClientPurchaseId = entry->id;
  s.activeGeneration = SdkHost::Generation();
  StateChangedEvent().Raise();
  Telemetry("started", offer->ProductId, "", offer->Rewards.size(), 0, "");
  return true;
}

// A payload that is missing, not JSON or not an object still reaches its handler, as null. Most
// handlers then see empty ids, which match no active purchase and change no entry; OnVerified
// rejects null outright. An unknown event name is only logged.
void PurchaseService::HandleEvent(const std::string& eventName, const std::string* payloadJson) {
  const std::string text = payloadJson != nullptr ? *payloadJson : std::string();
  JsonValue root;
  std::string error;
  const JsonValue* payload = nullptr;
  if (MiniJson::TryParse(text, root, error)) {
    payload = JsonX::AsObject(&root);
  } else {
    Kiln::Log::Warning("[Velmora][SDK] purchase payload is not valid json.");
  }
  if (eventName == "PurchaseStarted") OnStarted(payload);
  else if (eventName == "PurchasePending") OnPending(payload);
  else if (eventName == "PurchaseCanceled") OnCanceled(payload);
  else if (eventName == "PurchaseStartFailed") OnStartFailed(payload);
  else if (eventName == "PurchaseVerified") OnVerified(payload);
  else if (eventName == "PurchaseFinished") OnFinished(payload);
  else if (eventName == "RecoveryStateChanged") OnRecoveryStateChanged(payload);
  else Kiln::Log::Info("[Velmora][SDK] purchase event: " + eventName);
}

// Goes idle only for the active id and only in the host generation that started it. With "b2"
// active, a late event for "a1" returns here and leaves "b2" busy.
void PurchaseService::ReleaseBusy(const std::string& clientPurchaseId) {
  State& s = S();
  if (clientPurchaseId.empty() || s.activeClientPurchaseId != clientPurchaseId ||
      s.activeGeneration != SdkHost::Generation()) {
    return;
  }
  s = State{};
  StateChangedEvent().Raise();
}

// An unknown id or an entry of another account is left alone, and a failed write is only logged,
// so callers carry on either way. No handler here reads the state back: OnVerified decides by
// account, product, rewards and the processed key.
void PurchaseService::MarkEntryState(const std::string& clientPurchaseId, const std::string& state) {
  if (clientPurchaseId.empty()) return;
  HostJournalEntryPtr entry = HostJournal::Find(Kind, clientPurchaseId);
  if (!entry || !AccountScope::IsCurrent(entry->accountHash)) return;
  // The change is made on a copy so a failed write leaves the journal's entry as it was.
  auto changed = std::make_shared<HostJournalEntry>(*entry);
  changed->state = state;
  std::string error;
  if (!HostJournal::TryUpsert(changed, error)) {
    Kiln::Log::Error("[Velmora][SDK] purchase state persist failed: " + error);
  }
}

void PurchaseService::LogOrphan(const std::string& productId, const std::string& transactionKey, const char* reason) {
  Kiln::Log::Error(std::string("[Velmora][SDK] purchase order kept for manual handling: reason=") + reason +
                   " product=" + AccountScope::LogSnippet(productId, 48) +
                   " txn=" + AccountScope::ShortHash(transactionKey));
}

void PurchaseService::OnStarted(const JsonValue* payload) {
  Kiln::Log::Info("[Velmora][SDK] purchase started: " + AccountScope::LogSnippet(Text(payload, "productId"), 48));
  if (IsActive(Text(payload, "clientPurchaseId"))) S().isBusy = true;
}

// The entry stays in the journal so that its rewards are still there when verification arrives,
// while the busy state is freed and another purchase can start meanwhile.
void PurchaseService::OnPending(const JsonValue* payload) {
  const std::string id = Text(payload, "clientPurchaseId");
  Kiln::Log::Info("[Velmora][SDK] purchase pending; rewards stay closed.");
  MarkEntryState(id, "pending");
  ReleaseBusy(id);
  Telemetry("pending", Text(payload, "productId"), "", 0, 0, "");
}

void PurchaseService::OnCanceled(const JsonValue* payload) {
  const std::string id = Text(payload, "clientPurchaseId");
  HostJournalEntryPtr entry = HostJournal::Find(Kind, id);
  // An id without an entry counts as owned; only an entry of another account is kept from removal.
  const bool owned = !entry || AccountScope::IsCurrent(entry->accountHash);
  // The toast has to come before ReleaseBusy, which clears the id that IsActive compares with.
  if (S().isBusy && IsActive(id)) SdkToast::ShowPayment(SdkToast::PaymentCanceled);
  if (owned && !id.empty()) {
    std::string error;
    if (!HostJournal::TryRemove(Kind, id, error)) {
      Kiln::Log::Error("[Velmora][SDK] purchase state persist failed: " + error);
    }
  } else if (entry) {
    Kiln::Log::Warning("[Velmora][SDK] canceled event for a purchase owned by another account; kept.");
  }
  ReleaseBusy(id);
  Telemetry("canceled", Text(payload, "productId"), "", 0, 0, "");
}

void PurchaseService::OnStartFailed(const JsonValue* payload) {
  const std::string id = Text(payload, "clientPurchaseId");
  if (S().isBusy && IsActive(id)) {
    int64_t billing = 0;
    const bool hasBilling = JsonX::TryGetLong(JsonX::Get(payload, "billingResponseCode"), billing);
    // Either a numeric billingResponseCode or an earlier recovery event selects PaymentError; with
    // neither, the player is told the payment could not start.
    SdkToast::ShowPayment(hasBilling || S().verifyingActivePurchase ? SdkToast::PaymentError
                                                                    : SdkToast::PaymentUnableToStart);
  }
  // The entry is marked, not removed, so a verification that still arrives for this id finds its
  // rewards.
  MarkEntryState(id, "failed");
  ReleaseBusy(id);
  const std::string errorCode = Text(payload, "errorCode");
  HostDiagnostics::PurchaseResult("failed", Text(payload, "productId"), "", 0, 0, errorCode);
}

void PurchaseService::OnRecoveryStateChanged(const JsonValue* payload) {
  const std::string chain = Text(payload, "chain");
  if (!S().isBusy || (chain != "purchase" && chain != "proxy_pending")) return;
  S().verifyingActivePurchase = true;
  int32_t attempt = 0;
  const bool hasAttempt = JsonX::TryGetInt(JsonX::Get(payload, "attempt"), attempt);
  // The proxy_pending chain ends the wait at once, the purchase chain only from attempt 1 on:
  // attempt 0, or none, leaves the purchase busy. Only the wait ends here; the journal entry is
  // untouched, so a later verification can still grant the reward, without payment toasts because
  // the id is no longer active.
  if (chain == "proxy_pending" || (hasAttempt && attempt > 0)) {
    SdkToast::ShowPayment(SdkToast::PaymentError);
    ReleaseBusy(S().activeClientPurchaseId.value_or(""));
  }
}

// Only logs and reports; the journal and the busy state are dealt with in OnVerified.
void PurchaseService::OnFinished(const JsonValue* payload) {
  bool handled = false;
  JsonX::TryGetBool(JsonX::Get(payload, "localHandled"), handled);
  Kiln::Log::Info(std::string("[Velmora][SDK] purchase finished: handled=") + (handled ? "True" : "False") +
                  " finalization=" + AccountScope::LogSnippet(Text(payload, "finalizationState"), 24));
  Telemetry("finished", "", Text(payload, "transactionKey"), 0, 0, "");
}

void PurchaseService::OnVerified(const JsonValue* payload) {
  if (payload == nullptr) {
    Kiln::Log::Error("[Velmora][SDK] PurchaseVerified payload is not an object.");
    Telemetry("invalid_payload", "", "", 0, 0, "RESPONSE_INVALID");
    return;
  }
  const std::string key = Text(payload, "transactionKey");
  const std::string productId = Text(payload, "productId");
  const std::string id = Text(payload, "clientPurchaseId");
  const bool own = IsActive(id);
  auto fail = [&] {
    if (own) SdkToast::ShowPayment(SdkToast::PaymentRewardFailed);
    ReleaseBusy(id);
  };
  auto refuse = [&](const char* reason) {
    FinishOrder(key, false);
    LogOrphan(productId, key, reason);
    fail();
  };

  if (key.empty()) {
    Kiln::Log::Error("[Velmora][SDK] PurchaseVerified without transactionKey; order kept.");
    Telemetry("missing_transaction", productId, "", 0, 0, "RESPONSE_INVALID");
    fail();
    return;
  }
  HostJournalEntryPtr entry = HostJournal::Find(Kind, id);
  if (Text(payload, "authorityMode") != DirectAuthority || productId.empty()) {
    refuse("authority_or_snapshot_mismatch");
    return;
  }
  if (!entry) {
    if (HostSaveStore::IsPurchaseProcessed(key)) {
      FinishOrder(key, true);
      ReleaseBusy(id);
      Telemetry("duplicate", productId, key, 0, 0, "");
    } else {
      refuse("snapshot_missing");
      Telemetry("orphan", productId, key, 0, 0, "SNAPSHOT_MISSING");
    }
    return;
  }
  // A key already in the save is answered as handled before the ownership checks: its reward is in the save
  // (an earlier delivery granted it and was cut short before the order was finished), and "not handled" would
  // send a granted order to manual handling, where it could be paid a second time.
  std::string error;
  if (HostSaveStore::IsPurchaseProcessed(key)) {
    HostJournal::TryRemove(Kind, id, error);
    FinishOrder(key, true);
    ReleaseBusy(id);
    Telemetry("duplicate", productId, key, 0, 0, "");
    return;
  }
  if (!AccountScope::IsCurrent(entry->accountHash) || entry->productId != productId) {
    refuse("authority_or_snapshot_mismatch");
    return;
  }

  std::vector<RewardEntry> local;
  if (!RewardParser::TryParseStrictFromJson(entry->rewardsJson, local, error)) {
    FinishOrder(key, false);
    Kiln::Log::Error("[Velmora][SDK] local purchase reward snapshot is invalid; order kept.");
    MarkEntryState(id, "invalid");
    fail();
    Telemetry("invalid_local_reward", productId, key, 0, 0, "LOCAL_REWARD_INVALID");
    return;
  }

  const std::optional<std::string> serverJson = ServerReward(payload);
  const RewardParseResult server = RewardParser::ParsePayload(serverJson ? &*serverJson : nullptr);
  const std::vector<RewardEntry> noExtra;
  const std::vector<RewardEntry>* extra = &server.Entries;
  if (server.PayloadInvalid) {
    Kiln::Log::Warning("[Velmora][SDK] verified reward payload is unreadable; local rewards only.");
    extra = &noExtra;
  } else if (server.Skipped > 0) {
    Kiln::Log::Warning("[Velmora][SDK] verified reward has " + std::to_string(server.Skipped) +
                       " invalid entries skipped.");
  }
  std::vector<RewardEntry> merged;
  if (server.Overflow || !RewardGrantService::TryMerge(&local, extra, merged)) {
    FinishOrder(key, false);
    MarkEntryState(id, "invalid");
    fail();
    Telemetry("merge_failed", productId, key, 0, server.Skipped, "REWARD_INVALID");
    return;
  }

  const GrantOutcome outcome = RewardGrantService::GrantPurchase(key, merged, own);
  switch (outcome) {
    case GrantOutcome::Granted:
      if (!HostJournal::TryRemove(Kind, id, error)) {
        // The key is in the save, so a later delivery finds it processed and only clears the entry.
        Kiln::Log::Warning("[Velmora][SDK] purchase state persist failed: " + error);
      }
      FinishOrder(key, true);
      HostProgressSave::RequestBusinessSave("purchase_result", true);
      if (own) SdkToast::ShowPayment(SdkToast::PaymentSuccess);
      Telemetry("granted", productId, key, merged.size(), server.Skipped, "");
      break;
    case GrantOutcome::AlreadyProcessed:
      HostJournal::TryRemove(Kind, id, error);
      FinishOrder(key, true);
      Telemetry("duplicate", productId, key, 0, 0, "");
      break;
    case GrantOutcome::InvalidReward:
    case GrantOutcome::Overflow:
      MarkEntryState(id, "invalid");
      FinishOrder(key, false);
      if (own) SdkToast::ShowPayment(SdkToast::PaymentRewardFailed);
      Telemetry("invalid_reward", productId, key, merged.size(), server.Skipped, "REWARD_INVALID");
      break;
    case GrantOutcome::NotInitialized:
    case GrantOutcome::SaveFailed:
      FinishOrder(key, false);
      if (own) SdkToast::ShowPayment(SdkToast::PaymentRewardFailed);
      Telemetry("save_failed", productId, key, merged.size(), server.Skipped, "LOCAL_STORE_ERROR");
      break;
    case GrantOutcome::CapacityExceeded:
      FinishOrder(key, false);
      if (own) SdkToast::ShowPayment(SdkToast::PaymentRewardFailed);
      Telemetry("capacity_exceeded", productId, key, merged.size(), server.Skipped, "IDEMPOTENCY_CAPACITY");
      break;
  }
  ReleaseBusy(id);
}

}  // namespace Velmora::Sdk

// The session reset uses UnloadStatic rather than Reset, so listeners are dropped as well. The
// lambda describes the current state by the busy flag and the active id, which is empty when idle.
KILN_STATIC_RESET("PurchaseService", Kiln::ResetScope::Session, &Velmora::Sdk::PurchaseService::UnloadStatic, [] {
  return Kiln::ResetStateText(Velmora::Sdk::PurchaseService::IsBusy(),
                              Velmora::Sdk::PurchaseService::ActiveClientPurchaseId().value_or(""));
})
