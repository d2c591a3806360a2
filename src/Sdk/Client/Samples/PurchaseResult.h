#pragma once
// The parsed form of a purchase event payload (PurchaseVerified, ServerGrantResult), used by the sample
// bootstrap. Read-only after parsing.

#include <optional>
#include <string>

namespace OrvaneSDK {

class PurchaseResult {
 public:
  // Reads the payload object's members: transactionKey, authorityMode, productId and rewardJson ("" when
  // absent; a "reward" text, object or array stands in for a missing rewardJson), source ("purchase" when absent), grantId and projection (its JSON text; both stay absent when
  // absent). A payload that is not a JSON object gives the defaults.
  static PurchaseResult Parse(const std::string& payloadJson);

  std::string TransactionKey;
  std::string Source = "purchase";
  std::string AuthorityMode;
  std::string ProductId;
  std::string RewardJson;
  std::optional<std::string> GrantId;
  std::optional<std::string> ProjectionJson;
};

}  // namespace OrvaneSDK
