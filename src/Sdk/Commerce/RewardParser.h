#pragma once
// Reads reward JSON in every shape the store, the server and gift codes use, into a merged list of entries:
//   {"coins":100}                       key-value map (keys: item ids in digits or aliases)
//   {"rewards":{...}}                   wrapped map ("rewards", "item_map", "itemMap"; other members ignored)
//   {"items":[{"item_id":"coins","count":3}]}   item list ("item_id"/"itemId"; "item_count"/"count"/"amount")
//   [ {...}, {...} ]                    an array of the above
//   "{\"coins\":7}"                     JSON text holding any of the above
// Lenient mode counts what it left out; strict mode refuses any doubt. The parser never raises for bad input,
// never produces an amount <= 0 and never two entries with the same item id. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sdk/Commerce/RewardTable.h"

namespace Velmora::Sdk {

class JsonValue;

struct RewardParseResult {
  // Merged entries in order of first appearance.
  std::vector<RewardEntry> Entries;
  // Entries that were left out.
  int32_t Skipped = 0;
  // The payload as a whole was unusable.
  bool PayloadInvalid = false;
  // A merge would have passed 2,147,483,647.
  bool Overflow = false;
  // Why the payload was invalid.
  std::optional<std::string> Error;

  bool IsEmpty() const { return Entries.empty(); }
  int64_t TotalFor(int32_t itemId) const;
};

class RewardParser {
 public:
  // Lenient parse of JSON text; empty text, "null", "\"\"", "{}" and "[]" give an empty result.
  static RewardParseResult ParsePayload(const std::string* rewardJson);
  static RewardParseResult ParsePayload(const std::string& rewardJson) { return ParsePayload(&rewardJson); }
  // Lenient parse of a parsed value (nullptr counts as none).
  static RewardParseResult ParseValue(const JsonValue* node);
  static RewardParseResult ParseValue(const JsonValue& node) { return ParseValue(&node); }
  // Strict parse of a parsed value: false with the reason on any skipped entry, overflow, invalid or empty
  // payload; entries stays empty then.
  static bool TryParseStrict(const JsonValue* node, std::vector<RewardEntry>& entries, std::string& error);
  static bool TryParseStrict(const JsonValue& node, std::vector<RewardEntry>& entries, std::string& error) {
    return TryParseStrict(&node, entries, error);
  }
  // Strict parse of JSON text.
  static bool TryParseStrictFromJson(const std::string* json, std::vector<RewardEntry>& entries,
                                     std::string& error);
  static bool TryParseStrictFromJson(const std::string& json, std::vector<RewardEntry>& entries,
                                     std::string& error) {
    return TryParseStrictFromJson(&json, entries, error);
  }
};

}  // namespace Velmora::Sdk
