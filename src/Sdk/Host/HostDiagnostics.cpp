/*
 * Builds small JSON payloads and hands them to the SDK bridge as tracking events. Each public
 * event method passes Emit a lambda that fills a PropertyBuilder; Emit checks that the bridge is
 * ready, runs the lambda, closes the object and sends it. The lambda runs inside Emit's try block,
 * so hashing and number allocation done there are covered by the same guard. The sequence counter
 * is the one piece of state shared between events.
 */
#include "Sdk/Host/HostDiagnostics.h"

#include <exception>
#include <limits>

#include "Base/JsonX.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/SdkBridge.h"

namespace Velmora::Sdk {

namespace {

// Counted in UTF-16 units by SafeSnippet, so the UTF-8 bytes written can be more.
constexpr size_t MaxTextLength = 64;

}  // namespace

// Writes everything up to the value. Names "a" and then "b" give {"a": and later ,"b": around the
// first value. An empty name returns false with the buffer untouched, and the caller must then
// write no value, or the JSON would break.
bool HostDiagnostics::PropertyBuilder::BeginProperty(const std::string& name) {
  if (name.empty()) return false;
  buffer += first ? '{' : ',';
  first = false;
  buffer += '"';
  JsonX::AppendEscaped(buffer, name);
  buffer += "\":";
  return true;
}

void HostDiagnostics::PropertyBuilder::Text(const std::string& name, const std::string& value) {
  // Cutting happens before Raw escapes the text, so an escape sequence cannot be split in the
  // middle.
  Raw(name, AccountScope::SafeSnippet(value, MaxTextLength));
}

void HostDiagnostics::PropertyBuilder::Raw(const std::string& name, const std::string& value) {
  if (!BeginProperty(name)) return;
  buffer += '"';
  JsonX::AppendEscaped(buffer, value);
  buffer += '"';
}

void HostDiagnostics::PropertyBuilder::Number(const std::string& name, int64_t value) {
  if (!BeginProperty(name)) return;
  buffer += std::to_string(value);
}

// The closing brace goes onto a copy, so the builder itself stays open and Build can be called
// again.
std::string HostDiagnostics::PropertyBuilder::Build() const { return first ? std::string("{}") : buffer + "}"; }

void HostDiagnostics::Emit(const std::string& eventName, const std::function<void(PropertyBuilder&)>& fill) {
  if (!SdkBridge::IsInitialized()) return;
  try {
    PropertyBuilder properties;
    // Operation numbers are drawn inside fill. Moving NextOperationId out of the lambdas would use
    // up numbers for events that the check above drops.
    fill(properties);
    SdkBridge::TrackEvent(eventName, properties.Build());
  } catch (const std::exception& failure) {
    Kiln::Log::Warning(std::string("[Velmora][SDK] telemetry emit skipped: ") + Kiln::ErrorTypeName(failure));
  } catch (...) {
    // Catches thrown values that do not derive from std::exception, which would otherwise reach
    // the caller.
    Kiln::Log::Warning("[Velmora][SDK] telemetry emit skipped: UnknownError");
  }
}

int32_t HostDiagnostics::NextOperationId() {
  // Wraps from 2147483647 to 1, which avoids signed overflow and skips 0, the value that means no
  // number has been handed out.
  operationSequence = operationSequence == std::numeric_limits<int32_t>::max() ? 1 : operationSequence + 1;
  return operationSequence;
}

// Keeps the first 8 of ShortHash's 16 hex characters. An empty key stays empty, so the event still
// carries the property, as an empty string.
std::string HostDiagnostics::TransactionHash8(const std::string& transactionKey) {
  std::string hash = AccountScope::ShortHash(transactionKey);
  return hash.empty() ? hash : hash.substr(0, 8);
}

void HostDiagnostics::SaveRequested(const std::string& reason) {
  Emit("host_cloud_save_requested", [&](PropertyBuilder& p) {
    p.Text("reason", reason);
    p.Number("operation_id", NextOperationId());
    p.Text("phase", "save");
    p.Text("result", "requested");
  });
}

void HostDiagnostics::SyncState(const std::string& state, const std::string& errorCode) {
  Emit("host_cloud_sync_state", [&](PropertyBuilder& p) {
    p.Text("result", state);
    p.Text("error_code", errorCode);
  });
}

// The snapshot text itself is not sent, just its size in bytes and a piece of its hash.
void HostDiagnostics::Snapshot(const std::string& eventName, const std::string& phase, const std::string& result,
                               const std::string& json, int32_t version) {
  Emit(eventName, [&](PropertyBuilder& p) {
    p.Number("operation_id", NextOperationId());
    if (!phase.empty()) p.Raw("phase", phase);
    p.Raw("result", result);
    p.Number("schema_version", version);
    p.Number("snapshot_bytes", static_cast<int64_t>(json.size()));
    // An empty snapshot is fine here: ShortHash returns "", and substr at position 0 of an empty
    // string is valid.
    p.Text("snapshot_hash8", AccountScope::ShortHash(json).substr(0, 8));
  });
}

void HostDiagnostics::PurchaseResult(const std::string& result, const std::string& productId,
                                     const std::string& transactionKey, int32_t validRewards,
                                     int32_t skippedRewards, const std::string& errorCode) {
  Emit("host_purchase_result", [&](PropertyBuilder& p) {
    p.Text("result", result);
    p.Text("product_id", productId);
    p.Text("txn_hash8", TransactionHash8(transactionKey));
    p.Number("reward_count", validRewards);
    p.Number("skipped_count", skippedRewards);
    p.Text("error_code", errorCode);
  });
}

void HostDiagnostics::RedeemResult(const std::string& result, const std::string& transactionKey,
                                   int32_t validRewards, int32_t skippedRewards, const std::string& errorCode) {
  Emit("host_redeem_result", [&](PropertyBuilder& p) {
    p.Text("result", result);
    p.Text("txn_hash8", TransactionHash8(transactionKey));
    p.Number("reward_count", validRewards);
    p.Number("skipped_count", skippedRewards);
    p.Text("error_code", errorCode);
  });
}

void HostDiagnostics::StoreCatalogState(const std::string& result, int32_t httpStatus, const std::string& errorCode,
                                        int64_t revision, int32_t itemCount) {
  Emit("host_store_catalog_state", [&](PropertyBuilder& p) {
    p.Text("result", result);
    p.Number("http_status", httpStatus);
    p.Text("error_code", errorCode);
    p.Number("revision", revision);
    p.Number("item_count", itemCount);
  });
}

void HostDiagnostics::BootstrapState(const std::string& phase, const std::string& result,
                                     const std::string& errorCode) {
  Emit("host_bootstrap_state", [&](PropertyBuilder& p) {
    p.Text("phase", phase);
    p.Text("result", result);
    p.Text("error_code", errorCode);
  });
}

// The sequence numbers the events of the whole process, across in-process reboots.
KILN_STATIC_RESET("HostDiagnostics", Kiln::ResetScope::Process, &HostDiagnostics::UnloadStatic,
                  [] { return Kiln::ResetStateText(HostDiagnostics::OperationSequence()); })

}  // namespace Velmora::Sdk
