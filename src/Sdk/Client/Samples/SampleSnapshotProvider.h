#pragma once
// The sample's snapshot provider: a small demo progress record kept in the engine's preference store under
// "orsdk_sample." keys, written to and read from a schema-1 snapshot document, and the exactly-once grant of
// coins from verified purchases (processed transaction keys are stored beside the coins and saved with them).
// Main thread only (the SDK client runs every provider call there).

#include <cstdint>
#include <string>
#include <vector>

#include "Sdk/Client/OrvaneSdkSnapshotProvider.h"

namespace OrvaneSDK::Samples {

class SampleSnapshotProvider final : public OrvaneSdkSnapshotProvider {
 public:
  static constexpr const char* KeyPrefix = "orsdk_sample.";
  static constexpr int32_t BaselineCurLevel = 3;
  static constexpr int32_t BaselineMaxLevel = 3;
  static constexpr int32_t BaselineTutorialStep = 5;
  static constexpr int32_t BaselineSkinAState = 2;
  static constexpr int32_t BaselineCoins = 120;
  static constexpr int32_t BaselineBooster1 = 2;

  // The document built from the stored values and their defaults (no spaces, fixed member order).
  std::string BuildSnapshot() override;
  // Stores every member the document has (absent members keep their values) and saves the store. Raises
  // Kiln::FormatError when dataJson is not a JSON object.
  void ApplySnapshot(const std::string& dataJson) override;
  // True when progress keys (savedAt, curLevel, noAds) or either key list exist; the argument is not used.
  bool HasPersistableData(const std::string& dataJson) override;

  // Grants the reward's "gold" coins once per transaction key and records the key with them. True when the
  // reward is (or already was) granted and saved; false for an empty key or when the store could not be saved,
  // in which case the grant is undone so that a later delivery grants it again.
  bool ApplyDirectReward(const std::string& transactionKey, const std::string& rewardJson);
  // Saves the preference store.
  void MarkDirty();

  // The stored coins (default 120).
  static int32_t Coins();
  // The stored processed-transaction keys (empty parts and repeats dropped).
  static std::vector<std::string> ProcessedTransactions();
  // The stored processed-grant keys (empty parts and repeats dropped).
  static std::vector<std::string> ProcessedGrants();
};

}  // namespace OrvaneSDK::Samples
