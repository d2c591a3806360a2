#pragma once
// Gift codes. Submit records the request in the operation journal (the code only as its short hash), hands the
// code to the host SDK and waits up to a minute of real time for the host's result; a result is granted at most
// once per transaction key (RewardGrantService). A positive result is written to the journal as a receipt
// before the grant, so a crash between the two grants it at the next start (RecoverReceipts).
//
// A result this process did not ask for, one that crossed a rebuild of the host session, or one for another
// account is quarantined in the journal and never granted. A session that stops while a result is outstanding
// locks redeeming for the rest of the process, because a late answer can no longer be attributed safely.
//
// Main thread only (the panel, host events and the grant's synchronous save all run there), except
// StateChanged's add and remove.

#include <cstdint>
#include <optional>
#include <string>

#include "Sdk/Host/SimpleCallback.h"

namespace Kiln {
class Routine;
}

namespace Velmora::Sdk {

class JsonValue;
struct HostJournalEntry;

enum class RedeemPhase : int32_t { Idle = 0, Submitting = 1, AwaitingResult = 2, TimedOut = 3 };

class RedeemService {
 public:
  // Longest accepted code, in UTF-16 code units after trimming.
  static constexpr size_t MaxCodeLength = 128;
  // How long a result is awaited before the player is told, in real-time seconds.
  static constexpr float ResultTimeoutSeconds = 60.0f;

  // Starts redeeming rawCode (trimmed here); false, with one toast, when it cannot be sent.
  static bool Submit(const std::string* rawCode);
  static bool Submit(const std::string& rawCode) { return Submit(&rawCode); }
  // The host session's redeem events: "RedeemStateChanged" and "RedeemResult".
  static void HandleEvent(const std::string& eventName, const std::string* payloadJson);
  static void HandleEvent(const std::string& eventName, const std::string& payloadJson) {
    HandleEvent(eventName, &payloadJson);
  }
  // Grants receipts a crash left pending, and abandons requests of earlier sessions. Only while ready.
  static void RecoverReceipts();
  // A session starts or stops: the wait ends; a request still outstanding locks redeeming for the process.
  static void Reset();
  // The gift code panel closed; a timed-out wait tells its listeners so they can refresh.
  static void OnPanelClosed();
  // The player-facing text of a failure code (and the server's message for "SERVER_REJECTED").
  static std::string MapError(const std::string& errorCode, const std::string& message = std::string());
  // The player-facing text of a server message, in English or Chinese.
  static std::string ClassifyServerMessage(const std::string& message);

  static bool IsAwaitingResult();
  static bool IsBusy();
  static bool IsAttributionLocked();
  static const std::string& AttributionLockReason();
  static RedeemPhase Phase();
  static const std::optional<std::string>& LastSuccessCode();
  // Host ready, nothing awaited or busy, not locked.
  static bool CanSubmit();

  // Raised on every visible change. Any thread may subscribe.
  static void AddStateChanged(const SimpleCallback& callback);
  static void RemoveStateChanged(const SimpleCallback& callback);

  // In-process restart: the wait and the subscribers back to their start values, no event. The request this
  // process issued and the attribution lock outlive it, so a late answer to a request of the old session is
  // still recognised and quarantined.
  static void UnloadStatic();
  // A new process (tests): the issued request and the attribution lock are forgotten too.
  static void ResetProcessState();

 private:
  static void HandleResult(const JsonValue* payload);
  static void Finish();
  static void ClearRequest(HostJournalEntry& request, bool persisted, const std::string& state);
  static void QuarantineReceipt(const std::string& accountHash, const std::string& key,
                                const std::optional<std::string>& rewardJson, const std::string& state);
  static void QuarantineCrossedRebuild(HostJournalEntry& request, bool persisted, bool ok, const std::string& key,
                                       const std::optional<std::string>& rewardJson);
  static void LockForPendingNativeRequest(const std::string& reason);
  static Kiln::Routine TimeoutRoutine(std::string requestId);
};

}  // namespace Velmora::Sdk
