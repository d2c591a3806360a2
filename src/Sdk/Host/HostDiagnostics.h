#pragma once
// The host layer's own telemetry, sent through the SDK's event tracking as flat JSON objects with a fixed
// set of properties in a fixed order. Values that could identify a transaction or a snapshot go out only as
// short hashes, and every text value is trimmed and cut to 64 characters. Telemetry never disturbs the
// caller: nothing is sent (and no sequence number used) before the SDK is initialized, and a failure while
// building or sending is swallowed with one warning line naming the error's type.
//
// Main thread only; the sequence counter is not guarded.

#include <cstdint>
#include <functional>
#include <string>

namespace Velmora::Sdk {

class HostDiagnostics {
 public:
  // "host_cloud_save_requested": reason, operation_id, phase "save", result "requested".
  static void SaveRequested(const std::string& reason);
  // "host_cloud_sync_state": result (the state), error_code.
  static void SyncState(const std::string& state, const std::string& errorCode);
  // eventName: operation_id, phase (when non-empty), result, schema_version, snapshot_bytes, snapshot_hash8.
  static void Snapshot(const std::string& eventName, const std::string& phase, const std::string& result,
                       const std::string& json, int32_t version);
  // "host_purchase_result": result, product_id, txn_hash8, reward_count, skipped_count, error_code.
  static void PurchaseResult(const std::string& result, const std::string& productId,
                             const std::string& transactionKey, int32_t validRewards, int32_t skippedRewards,
                             const std::string& errorCode);
  // "host_redeem_result": result, txn_hash8, reward_count, skipped_count, error_code.
  static void RedeemResult(const std::string& result, const std::string& transactionKey, int32_t validRewards,
                           int32_t skippedRewards, const std::string& errorCode);
  // "host_store_catalog_state": result, http_status, error_code, revision, item_count.
  static void StoreCatalogState(const std::string& result, int32_t httpStatus, const std::string& errorCode,
                                int64_t revision, int32_t itemCount);
  // "host_bootstrap_state": phase, result, error_code.
  static void BootstrapState(const std::string& phase, const std::string& result, const std::string& errorCode);

  // Writes one flat JSON object: {"name":value,...}, "{}" when empty, no spaces.
  class PropertyBuilder {
   public:
    // Text, written through the text guard (trimmed, cut to 64 characters).
    void Text(const std::string& name, const std::string& value);
    // Text written as given.
    void Raw(const std::string& name, const std::string& value);
    void Number(const std::string& name, int64_t value);
    std::string Build() const;

   private:
    bool BeginProperty(const std::string& name);
    std::string buffer;
    bool first = true;
  };

  // Back to the start of the sequence (static reset, tests).
  static void UnloadStatic() { operationSequence = 0; }
  // The last operation number handed out (0 before the first).
  static int32_t OperationSequence() { return operationSequence; }

 private:
  static void Emit(const std::string& eventName, const std::function<void(PropertyBuilder&)>& fill);
  static int32_t NextOperationId();
  static std::string TransactionHash8(const std::string& transactionKey);

  static inline int32_t operationSequence = 0;
};

}  // namespace Velmora::Sdk
