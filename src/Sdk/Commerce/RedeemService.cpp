/*
 * Submits gift codes to the host SDK and turns the answer into a granted reward. Submit journals a
 * request, hands the code over and starts a timeout; HandleEvent passes the host's result to
 * HandleResult, which matches it to that request, stores a receipt, grants the reward and clears
 * the records. Session state can be dropped at any time, while process state remembers the
 * outstanding request, so a late answer can still be attributed or quarantined. RecoverReceipts
 * grants receipts that an earlier run left pending, and needs the host to be ready.
 */
#include "Sdk/Commerce/RedeemService.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/Utf16.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/Routine.h"
#include "Engine/StaticReset.h"
#include "Engine/Time.h"
#include "Sdk/Commerce/RewardGrantService.h"
#include "Sdk/Commerce/RewardParser.h"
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

// Request entries are keyed by request id and mean an answer is awaited; receipt entries are keyed
// by transaction key and hold the reward text that came with a success.
constexpr const char* RequestKind = "redeem_request";
constexpr const char* ReceiptKind = "redeem";
// A success is granted only when its authorityMode equals this text exactly.
constexpr const char* DirectAuthority = "DIRECT_GAMECENTER";
constexpr const char* DefaultLockReason = "pending native redeem crossed a runtime rebuild";

// Session side of a redeem. After a timeout awaitingResult stays true while busy turns false: the
// player is no longer held up, but the host's answer is still expected.
struct State {
  bool awaitingResult = false;
  bool busy = false;
  // Lets TimeoutRoutine tell whether the request it was started for is still the current one.
  std::optional<std::string> activeRequestId;
  RedeemPhase phase = RedeemPhase::Idle;
  // Holds the marker "ok" after a grant, not the gift code; the next Submit or a Reset clears it.
  std::optional<std::string> lastSuccessCode;
};

// What survives Reset: the request this process issued, and the lock.
struct ProcessState {
  std::optional<std::string> requestId;
  // Host generation at submit time. HandleResult compares it with the current one to detect an SDK
  // rebuild in between.
  int32_t requestGeneration = 0;
  // Stands in for the journal's account hash when the request record can no longer be found.
  std::optional<std::string> requestAccountHash;
  // Once set, Submit refuses for as long as this block lives; ResetProcessState is what lifts it.
  bool attributionLocked = false;
  std::string attributionLockReason;
};

// Built on first use, so it does not depend on the initialization order of other translation
// units. UnloadStatic assigns into the same object, so references to it stay valid.
State& S() {
  static State state;
  return state;
}

ProcessState& P() {
  static ProcessState state;
  return state;
}

SimpleEvent& StateChangedEvent() {
  static SimpleEvent event;
  return event;
}

void RaiseStateChanged() { StateChangedEvent().Raise(); }

void Telemetry(const char* result, const std::string& key, size_t valid, int32_t skipped, const std::string& code) {
  HostDiagnostics::RedeemResult(result, key, static_cast<int32_t>(valid), skipped, code);
}

// A missing member and one of another type both read as empty, so callers need only one test.
std::string Text(const JsonValue* payload, const char* name) {
  const JsonValue* value = JsonX::Get(payload, name);
  return value != nullptr && value->IsString() ? value->StringValue() : std::string();
}

// The reward as JSON text: rewardJson, else reward; a text member unchanged, an object or array canonical.
std::optional<std::string> RewardText(const JsonValue* payload) {
  const JsonValue* value = JsonX::Get(payload, "rewardJson");
  // The fallback applies only when rewardJson is absent. A rewardJson of an unusable type, such as
  // a number, yields no reward text even if reward is present.
  if (value == nullptr) value = JsonX::Get(payload, "reward");
  if (value == nullptr) return std::nullopt;
  if (value->IsString()) return value->StringValue();
  if (value->IsObject() || value->IsArray()) return JsonX::Canonicalize(value);
  return std::nullopt;
}

// A code the host may be handed: no control characters inside (a pasted line break, a terminal escape).
bool HasControlCharacters(const std::string& code) {
  return std::any_of(code.begin(), code.end(), [](char c) {
    // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
    // signed and count as control characters: 0xE4 would compare as -28 instead of 228.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// Touches A to Z only, so the bytes of non-ASCII text survive and the Chinese phrases in
// ClassifyServerMessage can still match.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Stores a copy, so later changes to the caller's entry do not reach the journal without another
// write. A failure is logged here; the caller must check the result where the write is a
// precondition, as it is for a pending receipt.
bool WriteEntry(const HostJournalEntry& entry, const char* failurePrefix) {
  std::string error;
  if (HostJournal::TryUpsert(std::make_shared<HostJournalEntry>(entry), error)) return true;
  Kiln::Log::Error(std::string(failurePrefix) + error);
  return false;
}

// Keeps the receipt and its reward text in the journal but takes it out of "pending", so
// RecoverReceipts does not try it again.
void MarkInvalid(const std::string& key) {
  HostJournalEntryPtr receipt = HostJournal::Find(ReceiptKind, key);
  if (!receipt) return;
  HostJournalEntry changed = *receipt;
  changed.state = "invalid";
  WriteEntry(changed, "[Velmora][SDK] redeem journal write failed: ");
}

// A failed removal is only logged: RecoverReceipts asks IsRedeemProcessed before granting, and
// drops a leftover receipt whose key is already processed.
void RemoveReceipt(const std::string& key) {
  std::string error;
  if (!HostJournal::TryRemove(ReceiptKind, key, error)) {
    Kiln::Log::Error("[Velmora][SDK] redeem journal write failed: " + error);
  }
}

}  // namespace

bool RedeemService::IsAwaitingResult() { return S().awaitingResult; }
bool RedeemService::IsBusy() { return S().busy; }
bool RedeemService::IsAttributionLocked() { return P().attributionLocked; }
const std::string& RedeemService::AttributionLockReason() { return P().attributionLockReason; }
RedeemPhase RedeemService::Phase() { return S().phase; }
const std::optional<std::string>& RedeemService::LastSuccessCode() { return S().lastSuccessCode; }

// Mirrors the state checks at the top of Submit. It stays false after a timeout, because
// awaitingResult is still set.
bool RedeemService::CanSubmit() {
  return SdkHost::IsReady() && !S().busy && !S().awaitingResult && !P().attributionLocked;
}

void RedeemService::AddStateChanged(const SimpleCallback& callback) { StateChangedEvent().Add(callback); }
void RedeemService::RemoveStateChanged(const SimpleCallback& callback) { StateChangedEvent().Remove(callback); }

// Leaves the process state alone, so an outstanding request and the lock outlive a session
// restart. Subscribers are dropped without being notified.
void RedeemService::UnloadStatic() {
  S() = State{};
  StateChangedEvent().Clear();
}

// Also forgets the outstanding request, after which a late result is treated as one this process
// did not ask for.
void RedeemService::ResetProcessState() { P() = ProcessState{}; }

// Matches phrases anywhere in the lowered message, and the first rule that hits wins. "Code
// expired or not found" gives the expired text, because that rule stands before the "not found"
// one. New ASCII phrases must be written in lower case or they can never match.
std::string RedeemService::ClassifyServerMessage(const std::string& message) {
  if (message.empty()) return SdkToast::RedeemFailedRetry;
  struct Rule {
    std::vector<const char*> needles;
    const char* text;
  };
  static const Rule rules[] = {
      {{"you have reached", "already used", "已达到该兑换码的使用上限"}, SdkToast::RedeemAlreadyUsed},
      {{"expired", "已过期"}, SdkToast::RedeemExpired},
      {{"closed", "已关闭", "活动已结束"}, SdkToast::RedeemEventEnded},
      {{"not found", "usage limit reached", "不存在", "无效"}, SdkToast::RedeemCodeInvalid},
      {{"cannot be empty", "is empty", "不能为空"}, SdkToast::RedeemEmptyInput},
  };
  const std::string lowered = LowerAscii(message);
  for (const Rule& rule : rules) {
    for (const char* needle : rule.needles) {
      if (lowered.find(needle) != std::string::npos) return rule.text;
    }
  }
  return SdkToast::RedeemFailedRetry;
}

// Codes are compared exactly, including case. The message matters only for SERVER_REJECTED; an
// unknown or empty code gets the general retry text.
std::string RedeemService::MapError(const std::string& errorCode, const std::string& message) {
  struct Mapping {
    const char* code;
    const char* text;
  };
  static const Mapping mappings[] = {
      {"REDEEM_BUSY", "Another gift code is being redeemed. Please try again later."},
      {"ACTIVITY_UNAVAILABLE", "This gift code event is currently unavailable."},
      {"SDK_NOT_READY", "Online services are not ready. Please try again shortly."},
      {"AUTH_NETWORK", SdkToast::RedeemNetworkError},
      {"NETWORK_ERROR", SdkToast::RedeemNetworkError},
      {"UNAUTHORIZED", "Your session has expired. Please sign in again."},
      {"AUTH_TOKEN_EXPIRED", "Your session has expired. Please sign in again."},
      {"EMPTY_INPUT", SdkToast::RedeemEmptyInput},
      {"TERMS_NOT_ACCEPTED", "Please accept the terms of service before redeeming a gift code."},
      {"REDEEM_INVALID_CODE", SdkToast::RedeemCodeInvalid},
      {"AUTH_FAILED", "Gift code service is temporarily unavailable. Please try again later."},
      {"AUTH_SERVER", "Gift code service is temporarily unavailable. Please try again later."},
  };
  if (errorCode == "SERVER_REJECTED") return ClassifyServerMessage(message);
  for (const Mapping& mapping : mappings) {
    if (errorCode == mapping.code) return mapping.text;
  }
  return SdkToast::RedeemFailedRetry;
}

// Returns true only once the host has taken the code. Every refusal shows a toast, and those
// before the journal write leave the state as it was.
bool RedeemService::Submit(const std::string* rawCode) {
  State& s = S();
  ProcessState& p = P();
  if (!SdkHost::IsReady()) {
    SdkToast::ShowRedeem(MapError("SDK_NOT_READY"));
    return false;
  }
  if (p.attributionLocked) {
    Kiln::Log::Warning("[Velmora][SDK] redeem is disabled for this process: " +
                       (p.attributionLockReason.empty() ? std::string(DefaultLockReason) : p.attributionLockReason));
    SdkToast::ShowRedeem(SdkToast::RedeemFailedRetry);
    return false;
  }
  // Both flags are needed. After a timeout busy is false, yet a second request would overwrite the
  // process's request id, and HandleResult reads no request id from the payload, so the two
  // answers could not be told apart.
  if (s.busy || s.awaitingResult) {
    SdkToast::ShowRedeem(MapError("REDEEM_BUSY"));
    return false;
  }
  // A null code is treated like an empty one.
  const std::string code = Utf16::Trim(rawCode != nullptr ? *rawCode : std::string());
  if (code.empty()) {
    SdkToast::ShowRedeem(SdkToast::RedeemEmptyInput);
    return false;
  }
  // A code with a control character inside cannot be a real code; it is refused like an over-long one
  // instead of being handed to the host as it was pasted.
  if (Utf16::Length(code) > MaxCodeLength || HasControlCharacters(code)) {
    SdkToast::ShowRedeem(SdkToast::RedeemCodeInvalid);
    return false;
  }
  // Without an account hash a later result could not be tied to its owner, so nothing is sent.
  const std::string accountHash = AccountScope::CurrentAccountHash();
  if (accountHash.empty()) {
    SdkToast::ShowRedeem(SdkToast::RedeemFailedRetry);
    return false;
  }
  const int32_t generation = SdkHost::Generation();
  std::string requestId;
  std::string error;
  // Journaled before the host is called, so a request that was sent has a record on disk. The
  // journal gets a short hash in place of the code, and the call fills in requestId.
  if (!HostJournal::TryMarkRedeemRequested(accountHash, AccountScope::ShortHash(code), generation, requestId,
                                           error)) {
    Kiln::Log::Error("[Velmora][SDK] redeem request journal write failed: " + error);
    SdkToast::ShowRedeem(SdkToast::RedeemFailedRetry);
    return false;
  }
  // All state is set before the bridge call, so a result raised from inside that call would
  // already find its request.
  p.requestId = requestId;
  p.requestAccountHash = accountHash;
  p.requestGeneration = generation;
  s.activeRequestId = requestId;
  s.awaitingResult = true;
  s.busy = true;
  s.phase = RedeemPhase::Submitting;
  s.lastSuccessCode.reset();
  RaiseStateChanged();

  try {
    SdkBridge::RedeemCode(code);
  } catch (const std::exception& e) {
    Kiln::Log::Error(std::string("[Velmora][SDK] redeem request could not be issued: ") + Kiln::ErrorTypeName(e));
    // The host did not take the code, so the journal record and both state blocks are rolled back;
    // otherwise awaitingResult would block every later Submit.
    HostJournal::TryRemove(RequestKind, requestId, error);
    p.requestId.reset();
    p.requestGeneration = 0;
    p.requestAccountHash.reset();
    s.awaitingResult = false;
    s.busy = false;
    s.activeRequestId.reset();
    s.phase = RedeemPhase::Idle;
    SdkToast::ShowRedeem(SdkToast::RedeemFailedRetry);
    RaiseStateChanged();
    return false;
  }
  Telemetry("requested", "", 0, 0, "");
  // If the result has already arrived, the routine ends at its first check, because Finish has
  // cleared awaitingResult.
  if (SdkHost* host = SdkHost::Instance()) host->StartRoutine(TimeoutRoutine(requestId));
  return true;
}

// Takes the id by value: the coroutine outlives Submit, and a reference to Submit's local string
// would dangle after the first suspension.
Kiln::Routine RedeemService::TimeoutRoutine(std::string requestId) {
  const double deadline = Kiln::Time::RealtimeSinceStartup() + ResultTimeoutSeconds;
  while (true) {
    co_await Kiln::NextFrame();
    State& s = S();
    // Stops without effect once the request is settled, reset or replaced by a newer one.
    if (!s.awaitingResult || s.activeRequestId != requestId) co_return;
    if (Kiln::Time::RealtimeSinceStartup() < deadline) continue;
    if (HostJournalEntryPtr entry = HostJournal::Find(RequestKind, requestId)) {
      HostJournalEntry changed = *entry;
      // Persisted so that HandleResult stays quiet when the answer comes late: the player has
      // already seen a toast for this request.
      changed.toastShown = true;
      changed.state = "timedout";
      WriteEntry(changed, "[Velmora][SDK] redeem journal write failed: ");
    }
    // awaitingResult and the request ids are deliberately left set. A late success is still
    // granted, and until then Submit answers REDEEM_BUSY.
    s.phase = RedeemPhase::TimedOut;
    s.busy = false;
    SdkToast::ShowRedeem(SdkToast::RedeemFailedRetry);
    Kiln::Log::Info("[Velmora][SDK] redeem timed out; still waiting for the native result.");
    RaiseStateChanged();
    co_return;
  }
}

void RedeemService::HandleEvent(const std::string& eventName, const std::string* payloadJson) {
  // payload points into root, so root has to live until the handlers return.
  JsonValue root;
  std::string error;
  const bool parsed = payloadJson != nullptr && MiniJson::TryParse(*payloadJson, root, error);
  // Absent text, text that does not parse and a root that is not an object all become a null
  // payload, which HandleResult reports as invalid.
  const JsonValue* payload = parsed ? JsonX::AsObject(&root) : nullptr;
  if (eventName == "RedeemStateChanged") {
    std::string state = LowerAscii(Text(payload, "state"));
    if (state == "idle") {
      // Idle only releases busy. The result is a separate event, so awaitingResult stays set and a
      // new Submit is still refused.
      if (S().awaitingResult) S().busy = false;
      RaiseStateChanged();
    }
    return;
  }
  if (eventName == "RedeemResult") HandleResult(payload);
}

// Ends a settled request on both the session and the process side before raising the event, so
// subscribers see a consistent state. The lock and lastSuccessCode are kept.
void RedeemService::Finish() {
  State& s = S();
  ProcessState& p = P();
  s.awaitingResult = false;
  s.busy = false;
  s.phase = RedeemPhase::Idle;
  s.activeRequestId.reset();
  p.requestId.reset();
  p.requestAccountHash.reset();
  p.requestGeneration = 0;
  RaiseStateChanged();
}

// Writes the final state before removing the record, so if the removal fails the entry left behind
// no longer reads "requested". When persisted is false the request was rebuilt from memory and
// there is no record to touch.
void RedeemService::ClearRequest(HostJournalEntry& request, bool persisted, const std::string& state) {
  if (persisted) {
    request.state = state;
    WriteEntry(request, "[Velmora][SDK] redeem journal write failed: ");
    std::string error;
    if (!HostJournal::TryRemove(RequestKind, request.id, error)) {
      Kiln::Log::Error("[Velmora][SDK] redeem journal write failed: " + error);
    }
  }
  if (S().activeRequestId == request.id) S().activeRequestId.reset();
}

// Records a success that must not be granted. Its state is never "pending", which is what keeps
// RecoverReceipts from granting it.
void RedeemService::QuarantineReceipt(const std::string& accountHash, const std::string& key,
                                      const std::optional<std::string>& rewardJson, const std::string& state) {
  HostJournalEntry receipt;
  receipt.id = key;
  receipt.kind = ReceiptKind;
  receipt.transactionKey = key;
  receipt.accountHash = accountHash;
  receipt.rewardJson = rewardJson.value_or("");
  receipt.state = state;
  receipt.generation = SdkHost::Generation();
  WriteEntry(receipt, "[Velmora][SDK] redeem journal write failed: ");
}

// Handles a result whose request was issued before the SDK was rebuilt. Unlike ClearRequest it
// keeps the request record, marked as quarantined, and it locks further redeems in this process.
void RedeemService::QuarantineCrossedRebuild(HostJournalEntry& request, bool persisted, bool ok,
                                             const std::string& key, const std::optional<std::string>& rewardJson) {
  State& s = S();
  ProcessState& p = P();
  p.attributionLocked = true;
  // A reason already recorded by LockForPendingNativeRequest is more specific, so it is kept.
  if (p.attributionLockReason.empty()) {
    p.attributionLockReason = "pending native redeem crossed an in-process SDK rebuild";
  }
  if (ok && !key.empty()) {
    const std::string account =
        !request.accountHash.empty() ? request.accountHash : p.requestAccountHash.value_or("");
    QuarantineReceipt(account, key, rewardJson, "quarantined_process_rebuild");
  }
  if (persisted) {
    request.state = "quarantined_process_rebuild";
    request.toastShown = true;
    WriteEntry(request, "[Velmora][SDK] redeem journal write failed: ");
  }
  p.requestId.reset();
  p.requestGeneration = 0;
  p.requestAccountHash.reset();
  s.awaitingResult = false;
  s.busy = false;
  s.activeRequestId.reset();
  s.phase = RedeemPhase::Idle;
  Kiln::Log::Warning(
      "[Velmora][SDK] late redeem result from a pending native request after in-process rebuild was quarantined; "
      "redeem stays disabled until the process restarts.");
  Telemetry("quarantined_process_rebuild", key, 0, 0, "REBUILD_CROSSING");
  RaiseStateChanged();
}

// The checks run from attribution to content: is there a request, does it belong to this
// generation and this account, did it succeed, is it new, is the reward valid. Toasts come only
// after the account check, so another account's outcome is not shown to the current player.
void RedeemService::HandleResult(const JsonValue* payload) {
  // Returns without Finish, so the request stays outstanding and a later valid result or the
  // timeout can still settle it.
  if (payload == nullptr) {
    Kiln::Log::Error("[Velmora][SDK] RedeemResult payload is not an object.");
    Telemetry("invalid_payload", "", 0, 0, "RESPONSE_INVALID");
    return;
  }
  const JsonValue* okValue = JsonX::Get(payload, "ok");
  // Only a JSON true counts as success; the text "true" or the number 1 is handled as a failure.
  const bool ok = okValue != nullptr && okValue->IsBool() && okValue->BoolValue();
  const std::string errorCode = Text(payload, "errorCode");
  const std::string message = Text(payload, "message");
  const std::string key = Text(payload, "transactionKey");
  const std::string authority = Text(payload, "authorityMode");
  const std::optional<std::string> rewardJson = RewardText(payload);
  ProcessState& p = P();

  // A result this process did not ask for.
  if (!p.requestId || p.requestId->empty()) {
    if (ok && !key.empty()) {
      // No request means no known account, so the receipt is kept with an empty account hash.
      QuarantineReceipt("", key, rewardJson, "quarantined_no_process_request");
      Telemetry("orphan_success", key, 0, 0, "NO_PROCESS_REQUEST");
    } else {
      Telemetry("orphan_failure", "", 0, 0, errorCode);
    }
    return;
  }

  HostJournalEntry request;
  bool persisted = false;
  // The journal record is preferred because it carries toastShown from a timeout. The copy
  // captured at submit is enough to go on without it.
  if (HostJournalEntryPtr found = HostJournal::Find(RequestKind, *p.requestId)) {
    request = *found;
    persisted = true;
  } else {
    Kiln::Log::Warning("[Velmora][SDK] redeem request journal record is missing; using captured submit context.");
    request.id = *p.requestId;
    request.kind = RequestKind;
    request.accountHash = p.requestAccountHash.value_or("");
    request.generation = p.requestGeneration;
    request.state = "requested";
  }
  const bool quiet = request.toastShown;
  auto toast = [quiet](const std::string& text) {
    if (!quiet) SdkToast::ShowRedeem(text);
  };

  // For example, submitted in generation 3 and answered in generation 4: the reward is quarantined
  // and redeem is locked.
  if (p.requestGeneration != SdkHost::Generation()) {
    QuarantineCrossedRebuild(request, persisted, ok, key, rewardJson);
    return;
  }
  // Here the process copy matches the host but the journal record does not, so the record cannot
  // vouch for this result. The request is cleared without locking redeem.
  if (request.generation != p.requestGeneration) {
    if (ok && !key.empty()) QuarantineReceipt(request.accountHash, key, rewardJson, "quarantined_stale_generation");
    ClearRequest(request, persisted, "stale_generation");
    Telemetry("stale_generation", key, 0, 0, "STALE_GENERATION");
    Finish();
    return;
  }
  // The player switched accounts while waiting; granting now would give the reward to the wrong
  // account.
  if (!AccountScope::IsCurrent(request.accountHash)) {
    if (ok && !key.empty()) QuarantineReceipt(request.accountHash, key, rewardJson, "quarantined_account_mismatch");
    ClearRequest(request, persisted, "account_mismatch");
    Telemetry("account_mismatch", key, 0, 0, "ACCOUNT_MISMATCH");
    Finish();
    return;
  }
  if (!ok) {
    toast(MapError(errorCode, message));
    ClearRequest(request, persisted, "failed");
    Telemetry("failed", "", 0, 0, errorCode);
    Finish();
    return;
  }
  // The transaction key is what duplicates are recognized by, so a success without one cannot be
  // granted.
  if (key.empty() || authority != DirectAuthority) {
    toast(SdkToast::RedeemFailedRetry);
    ClearRequest(request, persisted, "missing_transaction");
    Telemetry("missing_transaction", "", 0, 0, "RESPONSE_INVALID");
    Finish();
    return;
  }
  if (HostSaveStore::IsRedeemProcessed(key)) {
    toast(SdkToast::RedeemAlreadyUsed);
    ClearRequest(request, persisted, "duplicate");
    Telemetry("duplicate", key, 0, 0, "");
    Finish();
    return;
  }

  const RewardParseResult reward = RewardParser::ParsePayload(rewardJson ? &*rewardJson : nullptr);
  if (reward.PayloadInvalid || reward.Overflow || reward.IsEmpty()) {
    // The receipt is stored as "invalid" to keep the reward text on record without making it
    // eligible for recovery.
    HostJournalEntry receipt;
    receipt.id = key;
    receipt.kind = ReceiptKind;
    receipt.transactionKey = key;
    receipt.accountHash = request.accountHash;
    receipt.rewardJson = rewardJson.value_or("");
    receipt.state = "invalid";
    receipt.generation = SdkHost::Generation();
    WriteEntry(receipt, "[Velmora][SDK] redeem journal write failed: ");
    ClearRequest(request, persisted, "invalid_reward");
    toast(SdkToast::RedeemRewardInvalid);
    Telemetry("invalid_reward", key, reward.Entries.size(), reward.Skipped, "REWARD_INVALID");
    Finish();
    return;
  }

  // The receipt reaches the disk before the grant: a crash between the two is granted at the next start.
  HostJournalEntry receipt;
  receipt.id = key;
  receipt.kind = ReceiptKind;
  receipt.transactionKey = key;
  receipt.accountHash = request.accountHash;
  receipt.rewardJson = rewardJson.value_or("");
  receipt.state = "pending";
  // Equal to the current host generation at this point, since both generation checks above have
  // passed.
  receipt.generation = request.generation;
  receipt.toastShown = request.toastShown;
  // Without a stored receipt a crash during the grant could not be recovered, so nothing is
  // granted.
  if (!WriteEntry(receipt, "[Velmora][SDK] redeem receipt persist failed: ")) {
    toast(SdkToast::RedeemFailedRetry);
    Telemetry("receipt_failed", key, reward.Entries.size(), reward.Skipped, "LOCAL_STORE_ERROR");
    Finish();
    return;
  }
  std::string error;
  // Removed only after the receipt is stored, so at every moment at least one of the two records
  // is on disk.
  if (persisted && !HostJournal::TryRemove(RequestKind, request.id, error)) {
    Kiln::Log::Error("[Velmora][SDK] redeem journal write failed: " + error);
  }
  if (S().activeRequestId == request.id) S().activeRequestId.reset();

  const GrantOutcome outcome = RewardGrantService::GrantRedeem(key, reward.Entries, !quiet);
  switch (outcome) {
    case GrantOutcome::Granted:
      RemoveReceipt(key);
      toast(SdkToast::RedeemSuccess);
      S().lastSuccessCode = "ok";
      HostProgressSave::RequestBusinessSave("redeem_result", true);
      Telemetry("granted", key, reward.Entries.size(), reward.Skipped, "");
      break;
    case GrantOutcome::AlreadyProcessed:
      RemoveReceipt(key);
      toast(SdkToast::RedeemAlreadyUsed);
      Telemetry("duplicate", key, 0, 0, "");
      break;
    case GrantOutcome::InvalidReward:
    case GrantOutcome::Overflow:
      // A retry would fail on the same reward text, so the receipt leaves "pending".
      MarkInvalid(key);
      toast(SdkToast::RedeemRewardInvalid);
      Telemetry("invalid_reward", key, reward.Entries.size(), reward.Skipped, "REWARD_INVALID");
      break;
    case GrantOutcome::NotInitialized:
    // The receipt stays "pending" here and for CapacityExceeded, so a later RecoverReceipts can
    // try the grant again.
    case GrantOutcome::SaveFailed:
      toast(SdkToast::RedeemFailedRetry);
      Telemetry("save_failed", key, reward.Entries.size(), reward.Skipped, "LOCAL_STORE_ERROR");
      break;
    case GrantOutcome::CapacityExceeded:
      toast(SdkToast::RedeemFailedRetry);
      Telemetry("capacity_exceeded", key, reward.Entries.size(), reward.Skipped, "IDEMPOTENCY_CAPACITY");
      break;
  }
  Finish();
}

// Does nothing without an outstanding request. The stored reason ends like "(request generation 3,
// current generation 4)". The request id is kept, so the late result can still be recognized.
void RedeemService::LockForPendingNativeRequest(const std::string& reason) {
  ProcessState& p = P();
  if (!p.requestId) return;
  p.attributionLocked = true;
  p.attributionLockReason = reason + " (request generation " + std::to_string(p.requestGeneration) +
                            ", current generation " + std::to_string(SdkHost::Generation()) + ")";
  Kiln::Log::Warning("[Velmora][SDK] redeem attribution lock engaged: " + p.attributionLockReason);
  Telemetry("attribution_locked", "", 0, 0, "PENDING_NATIVE_REQUEST");
}

// Clears the session side only. A late result still reaches HandleResult, where the generation
// decides: unchanged, it is processed as usual; changed, it is quarantined. The lock stops new
// submissions in both cases.
void RedeemService::Reset() {
  LockForPendingNativeRequest("session reset with an unresolved native redeem");
  State& s = S();
  s.awaitingResult = false;
  s.busy = false;
  s.activeRequestId.reset();
  s.phase = RedeemPhase::Idle;
  s.lastSuccessCode.reset();
  RaiseStateChanged();
}

void RedeemService::OnPanelClosed() {
  // Only notifies subscribers; the phase stays TimedOut until the result arrives, a Reset or a new
  // session.
  if (S().phase == RedeemPhase::TimedOut) RaiseStateChanged();
}

// Settles what an earlier run left in the journal, without toasts of its own.
void RedeemService::RecoverReceipts() {
  if (!SdkHost::IsReady()) return;
  for (const HostJournalEntryPtr& entry : HostJournal::All(ReceiptKind)) {
    // Receipts of another account are skipped, not changed, so they can still be granted when that
    // account is current.
    if (entry->state != "pending" || !AccountScope::IsCurrent(entry->accountHash) || entry->transactionKey.empty()) {
      continue;
    }
    const std::string key = entry->transactionKey;
    // Covers a stop after the grant was saved but before its receipt was removed: the receipt
    // goes, and the reward is not granted twice.
    if (HostSaveStore::IsRedeemProcessed(key)) {
      RemoveReceipt(key);
      continue;
    }
    const RewardParseResult reward = RewardParser::ParsePayload(entry->rewardJson);
    if (reward.PayloadInvalid || reward.Overflow || reward.IsEmpty()) {
      HostJournalEntry changed = *entry;
      changed.state = "invalid";
      WriteEntry(changed, "[Velmora][SDK] redeem journal write failed: ");
      continue;
    }
    const GrantOutcome outcome = RewardGrantService::GrantRedeem(key, reward.Entries, false);
    switch (outcome) {
      case GrantOutcome::Granted:
        RemoveReceipt(key);
        HostProgressSave::RequestBusinessSave("redeem_recovered", true);
        break;
      case GrantOutcome::AlreadyProcessed:
        RemoveReceipt(key);
        break;
      case GrantOutcome::InvalidReward:
      case GrantOutcome::Overflow:
        MarkInvalid(key);
        break;
      // The remaining outcomes leave the receipt "pending" for the next call.
      default:
        break;
    }
    Telemetry("recovered", key, reward.Entries.size(), reward.Skipped, GrantOutcomeName(outcome));
  }
  for (const HostJournalEntryPtr& entry : HostJournal::All(RequestKind)) {
    // A request of the current generation may still be answered, so it is left alone. In
    // generation 4, a "requested" entry from generation 3 is marked abandoned.
    if (entry->state != "requested" || entry->generation == SdkHost::Generation()) continue;
    HostJournalEntry changed = *entry;
    changed.state = "abandoned";
    WriteEntry(changed, "[Velmora][SDK] redeem journal write failed: ");
  }
}

}  // namespace Velmora::Sdk

// Two registrations because the lifetimes differ: a Session reset drops the busy state and the
// subscribers, while the outstanding request and the lock go only with a Process reset.
KILN_STATIC_RESET("RedeemService", Kiln::ResetScope::Session, &Velmora::Sdk::RedeemService::UnloadStatic, [] {
  using Velmora::Sdk::RedeemService;
  return Kiln::ResetStateText(RedeemService::IsAwaitingResult(), RedeemService::IsBusy(),
                              RedeemService::IsAttributionLocked(), static_cast<int>(RedeemService::Phase()),
                              RedeemService::LastSuccessCode().value_or(""));
})
KILN_STATIC_RESET("RedeemService process request", Kiln::ResetScope::Process,
                  &Velmora::Sdk::RedeemService::ResetProcessState,
                  [] { return Kiln::ResetStateText(Velmora::Sdk::RedeemService::IsAttributionLocked()); })
