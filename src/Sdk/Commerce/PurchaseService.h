#pragma once
// The game's side of a consumable in-app purchase. BeginPurchase records what the player is promised (the
// offer's reward snapshot) in the operation journal before the platform purchase starts; the host SDK's
// purchase events then move the journal entry along, and a server-verified purchase is granted exactly once
// (RewardGrantService) before the host is told whether the order was handled.
//
// What is granted is the local snapshot plus any valid extra the server sent: the server can add to the
// promised reward but never replace or shrink it, and a purchase the game did not start itself (no journal
// entry), one of another account, or one whose product differs from the snapshot is never granted — the
// order is finished as not handled so the host keeps it for manual handling.
//
// Main thread only (buttons, host events and the grant's synchronous save all run there), except
// StateChanged's add and remove.

#include <cstdint>
#include <optional>
#include <string>

#include "Sdk/Host/SimpleCallback.h"

namespace Velmora::Sdk {

class JsonValue;
struct StoreOffer;

class PurchaseService {
 public:
  // Starts a purchase of offer; false (with the payment toast, except for a null offer) when it cannot.
  static bool BeginPurchase(const StoreOffer* offer);
  // Every purchase event of the host session: "PurchaseStarted", "PurchasePending", "PurchaseCanceled",
  // "PurchaseStartFailed", "PurchaseVerified", "PurchaseFinished", "RecoveryStateChanged".
  static void HandleEvent(const std::string& eventName, const std::string* payloadJson);
  static void HandleEvent(const std::string& eventName, const std::string& payloadJson) {
    HandleEvent(eventName, &payloadJson);
  }

  // A purchase started by this session is in progress; new purchases are refused.
  static bool IsBusy();
  // The client purchase id of that purchase.
  static const std::optional<std::string>& ActiveClientPurchaseId();
  // Raised when a purchase starts, when the busy state is released, and on Reset. Any thread may subscribe.
  static void AddStateChanged(const SimpleCallback& callback);
  static void RemoveStateChanged(const SimpleCallback& callback);
  // Clears the busy state and raises StateChanged (the host, when it becomes ready and when a session stops).
  static void Reset();
  // In-process restart: the busy state and the subscribers, without the event.
  static void UnloadStatic();

 private:
  static void OnStarted(const JsonValue* payload);
  static void OnPending(const JsonValue* payload);
  static void OnCanceled(const JsonValue* payload);
  static void OnStartFailed(const JsonValue* payload);
  static void OnRecoveryStateChanged(const JsonValue* payload);
  static void OnFinished(const JsonValue* payload);
  static void OnVerified(const JsonValue* payload);
  static void ReleaseBusy(const std::string& clientPurchaseId);
  static void MarkEntryState(const std::string& clientPurchaseId, const std::string& state);
  static void LogOrphan(const std::string& productId, const std::string& transactionKey, const char* reason);
};

}  // namespace Velmora::Sdk
