#include "Sdk/Client/Samples/PurchaseResult.h"

#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace OrvaneSDK {
namespace {

using Velmora::Sdk::JsonValue;

// The member's text when it is a JSON string (an empty one included).
std::optional<std::string> StringMember(const JsonValue& root, const char* key) {
  const JsonValue* value = root.Find(key);
  if (value == nullptr || !value->IsString()) return std::nullopt;
  return value->StringValue();
}

}  // namespace

PurchaseResult PurchaseResult::Parse(const std::string& payloadJson) {
  PurchaseResult result;
  JsonValue root;
  std::string error;
  if (!Velmora::Sdk::MiniJson::TryParse(std::string_view(payloadJson), root, error) || !root.IsObject()) return result;
  result.TransactionKey = StringMember(root, "transactionKey").value_or("");
  result.AuthorityMode = StringMember(root, "authorityMode").value_or("");
  result.ProductId = StringMember(root, "productId").value_or("");
  result.RewardJson = StringMember(root, "rewardJson").value_or("");
  // Servers that send the reward as a value under "reward" instead of a text under "rewardJson" mean the same.
  if (!root.Find("rewardJson")) {
    const JsonValue* reward = root.Find("reward");
    if (reward != nullptr && reward->IsString()) result.RewardJson = reward->StringValue();
    else if (reward != nullptr && (reward->IsObject() || reward->IsArray()))
      result.RewardJson = Velmora::Sdk::JsonX::Canonicalize(reward);
  }
  result.Source = StringMember(root, "source").value_or("purchase");
  result.GrantId = StringMember(root, "grantId");
  if (const JsonValue* projection = root.Find("projection")) {
    result.ProjectionJson = Velmora::Sdk::JsonX::Canonicalize(projection);
  }
  return result;
}

}  // namespace OrvaneSDK
