#include "Sdk/Commerce/RewardParser.h"

#include <string_view>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/Utf16.h"

namespace Velmora::Sdk {

namespace {

constexpr int64_t MaxAmount = 2147483647;

// White space as the platform's text trim knows it (a no-break space included).
std::string Trim(std::string_view text) { return Utf16::Trim(text); }

// Collect calls this only while no entry has been added: it never passes array elements or object
// members back to itself.
void MarkInvalid(RewardParseResult& result, const char* error) {
  result.PayloadInvalid = true;
  result.Error = error;
}

// A merge that would overflow keeps the earlier amount and drops the new one: 2147483640 followed
// by 10 stays 2147483640, with Overflow set.
void AddOrMerge(RewardParseResult& result, int32_t itemId, int32_t amount) {
  for (RewardEntry& entry : result.Entries) {
    if (entry.ItemId != itemId) continue;
    const int64_t sum = static_cast<int64_t>(entry.Amount) + amount;
    if (sum > MaxAmount) result.Overflow = true;
    else entry.Amount = static_cast<int32_t>(sum);
    return;
  }
  result.Entries.emplace_back(itemId, amount);
}

void Add(RewardParseResult& result, std::string_view key, const JsonValue* amountValue) {
  int32_t itemId = 0;
  int32_t amount = 0;
  const RewardItemDefinition* item = nullptr;
  if (!RewardTable::TryResolveKey(key, itemId) || !RewardTable::TryGet(itemId, item) ||
      !JsonX::TryGetInt(amountValue, amount) || amount <= 0) {
    ++result.Skipped;
    return;
  }
  AddOrMerge(result, itemId, amount);
}

// Nested values are counted, not entered: {"coins":5,"extra":{"gold":1}} gives 5 coins and one
// skip.
void KeyValues(RewardParseResult& result, const JsonValue& object) {
  for (const JsonMember& member : object.Members()) {
    if (member.second.IsObject() || member.second.IsArray()) ++result.Skipped;
    else Add(result, member.first, &member.second);
  }
}

// The first name found wins, so "count":3 beside "amount":5 gives 3. There is no fallback to a
// later name when the value found turns out to be unusable.
const JsonValue* FirstAmount(const JsonValue& item) {
  for (const char* name : {"item_count", "count", "amount"}) {
    if (const JsonValue* value = JsonX::Get(&item, name)) return value;
  }
  return nullptr;
}

// Tries the shapes in a fixed order: a wrapped map, an item list, then the object itself as a map.
// A wrapper name that does not hold an object is passed over, so an array under "rewards" ends in
// KeyValues as one skipped member.
void EntryObject(RewardParseResult& result, const JsonValue& object) {
  for (const char* wrapper : {"rewards", "item_map", "itemMap"}) {
    if (const JsonValue* inner = JsonX::AsObject(JsonX::Get(&object, wrapper))) {
      KeyValues(result, *inner);
      return;
    }
  }
  if (const JsonValue* items = JsonX::AsArray(JsonX::Get(&object, "items"))) {
    for (const JsonValue& item : items->Items()) {
      const std::string* key = item.IsObject() ? JsonX::GetString(&item, "item_id") : nullptr;
      if (key == nullptr && item.IsObject()) key = JsonX::GetString(&item, "itemId");
      // An element that is not an object and an object without an id both arrive here with no key;
      // each costs one skip and the rest of the list is still read.
      if (key == nullptr) {
        ++result.Skipped;
        continue;
      }
      Add(result, *key, FirstAmount(item));
    }
    return;
  }
  KeyValues(result, object);
}

void Collect(const JsonValue* node, RewardParseResult& result) {
  if (node == nullptr || node->IsNull()) return;
  switch (node->GetKind()) {
    case JsonValue::Kind::String: {
      const std::string text = Trim(node->StringValue());
      if (text.empty()) return;
      if (text.front() == '{' || text.front() == '[') {
        JsonValue nested;
        std::string error;
        if (MiniJson::TryParse(text, nested, error)) Collect(&nested, result);
        else MarkInvalid(result, "invalid nested reward json");
      } else {
        MarkInvalid(result, "reward is a plain string");
      }
      return;
    }
    case JsonValue::Kind::Array:
      for (const JsonValue& element : node->Items()) {
        if (element.IsNull()) continue;
        if (element.IsObject()) {
          if (!element.Members().empty()) EntryObject(result, element);
          continue;
        }
        if (element.IsString() && element.StringValue().empty()) continue;
        ++result.Skipped;
      }
      return;
    case JsonValue::Kind::Object:
      if (!node->Members().empty()) EntryObject(result, *node);
      return;
    default:
      MarkInvalid(result, "reward must be an object or array");
      return;
  }
}

}  // namespace

int64_t RewardParseResult::TotalFor(int32_t itemId) const {
  int64_t total = 0;
  for (const RewardEntry& entry : Entries) {
    if (entry.ItemId == itemId) total += entry.Amount;
  }
  return total;
}

RewardParseResult RewardParser::ParsePayload(const std::string* rewardJson) {
  if (rewardJson == nullptr) return {};
  const std::string text = Trim(*rewardJson);
  if (text.empty() || text == "null" || text == "\"\"" || text == "{}" || text == "[]") return {};
  JsonValue root;
  std::string error;
  if (!MiniJson::TryParse(text, root, error)) {
    RewardParseResult result;
    result.PayloadInvalid = true;
    result.Error = "invalid json: " + error;
    return result;
  }
  return ParseValue(&root);
}

RewardParseResult RewardParser::ParseValue(const JsonValue* node) {
  RewardParseResult result;
  Collect(node, result);
  return result;
}

// The order of the checks decides which reason is reported: {"coins":0} fails as containing
// invalid entries, not as empty. The entries are moved out only after all checks have passed.
bool RewardParser::TryParseStrict(const JsonValue* node, std::vector<RewardEntry>& entries, std::string& error) {
  entries.clear();
  error.clear();
  RewardParseResult result;
  Collect(node, result);
  if (result.PayloadInvalid) {
    error = result.Error.value_or("invalid reward payload");
    return false;
  }
  if (result.Skipped > 0) {
    error = "reward payload contains invalid entries";
    return false;
  }
  if (result.Overflow) {
    error = "reward quantities overflow";
    return false;
  }
  if (result.Entries.empty()) {
    error = "reward payload is empty";
    return false;
  }
  entries = std::move(result.Entries);
  return true;
}

bool RewardParser::TryParseStrictFromJson(const std::string* json, std::vector<RewardEntry>& entries,
                                          std::string& error) {
  entries.clear();
  const std::string text = json != nullptr ? Trim(*json) : std::string();
  if (text.empty()) {
    error = "reward json is empty";
    return false;
  }
  JsonValue root;
  std::string readerError;
  if (!MiniJson::TryParse(text, root, readerError)) {
    error = "invalid reward json: " + readerError;
    return false;
  }
  return TryParseStrict(&root, entries, error);
}

}  // namespace Velmora::Sdk
