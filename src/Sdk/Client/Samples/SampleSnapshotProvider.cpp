#include "Sdk/Client/Samples/SampleSnapshotProvider.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Engine/Clock.h"
#include "Engine/Errors.h"
#include "Engine/PlayerPrefs.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace OrvaneSDK::Samples {
namespace {

using Kiln::PlayerPrefs;
using Velmora::Sdk::JsonValue;

std::string Key(const char* name) { return std::string(SampleSnapshotProvider::KeyPrefix) + name; }

const char* const TransactionsName = "processedTransactions";
const char* const GrantsName = "processedGrants";

std::vector<std::string> ReadList(const char* name) {
  const std::string joined = PlayerPrefs::GetString(Key(name), "");
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find(';', start);
    if (end == std::string::npos) end = joined.size();
    std::string part = joined.substr(start, end - start);
    if (!part.empty() && std::find(items.begin(), items.end(), part) == items.end()) items.push_back(part);
    start = end + 1;
  }
  return items;
}

void WriteList(const char* name, const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += ';';
    joined += item;
  }
  PlayerPrefs::SetString(Key(name), joined);
}

int64_t ReadSavedAt() {
  const std::string text = PlayerPrefs::GetString(Key("savedAt"), "");
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// A JSON number truncated toward zero and held within the 64-bit range; nothing for other kinds.
bool TruncateToLong(const JsonValue* value, int64_t& out) {
  if (value == nullptr) return false;
  if (value->IsInt()) {
    out = value->IntValue();
    return true;
  }
  if (value->IsFloat()) {
    const double d = std::trunc(value->FloatValue());
    if (std::isnan(d)) return false;
    if (d >= 9.2e18) out = std::numeric_limits<int64_t>::max();
    else if (d <= -9.2e18) out = std::numeric_limits<int64_t>::min();
    else out = static_cast<int64_t>(d);
    return true;
  }
  return false;
}

// A JSON number truncated toward zero and held within the 32-bit range.
bool TruncateToInt(const JsonValue* value, int32_t& out) {
  int64_t wide = 0;
  if (!TruncateToLong(value, wide)) return false;
  out = static_cast<int32_t>(std::clamp<int64_t>(wide, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
  return true;
}

void StoreInt(const JsonValue* node, const char* member, const char* name) {
  int32_t value = 0;
  if (node != nullptr && TruncateToInt(node->Find(member), value)) PlayerPrefs::SetInt(Key(name), value);
}

void StoreBool(const JsonValue* node, const char* member, const char* name) {
  if (node == nullptr) return;
  const JsonValue* value = node->Find(member);
  if (value != nullptr && value->IsBool()) PlayerPrefs::SetInt(Key(name), value->BoolValue() ? 1 : 0);
}

void StoreList(const JsonValue& root, const char* name) {
  const JsonValue* array = root.Find(name);
  if (array == nullptr || !array->IsArray()) return;
  std::vector<std::string> items;
  for (const JsonValue& item : array->Items()) {
    if (!item.IsString() || item.StringValue().empty()) continue;
    if (std::find(items.begin(), items.end(), item.StringValue()) != items.end()) continue;
    items.push_back(item.StringValue());
  }
  WriteList(name, items);
}

const JsonValue* ObjectMember(const JsonValue* node, const char* key) {
  const JsonValue* value = node == nullptr ? nullptr : node->Find(key);
  return value != nullptr && value->IsObject() ? value : nullptr;
}

// A JSON string literal; control characters are escaped too so the document always reads back.
void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  Velmora::Sdk::JsonX::AppendEscaped(out, text);
  out += '"';
}

void AppendList(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    AppendQuoted(out, items[i]);
  }
  out += ']';
}

std::string Int(const char* name, int32_t fallback) { return std::to_string(PlayerPrefs::GetInt(Key(name), fallback)); }
std::string Bool(const char* name, bool fallback) {
  return PlayerPrefs::GetInt(Key(name), fallback ? 1 : 0) != 0 ? "true" : "false";
}

}  // namespace

std::string SampleSnapshotProvider::BuildSnapshot() {
  std::string out = "{\"schemaVersion\":1,\"progress\":{";
  out += "\"curLevel\":" + Int("curLevel", BaselineCurLevel);
  out += ",\"maxLevel\":" + Int("maxLevel", BaselineMaxLevel);
  out += ",\"tutorialStep\":" + Int("tutorialStep", BaselineTutorialStep);
  out += ",\"currentSkinIndex\":" + Int("currentSkinIndex", 0);
  out += "},\"flags\":{\"noAds\":" + Bool("noAds", false);
  out += ",\"itemUnlockStates\":{\"skin_a\":" + Bool("skinAUnlocked", true);
  out += "},\"skinStates\":{\"skin_a\":" + Int("skinAState", BaselineSkinAState);
  out += "}},\"wallet\":{\"coins\":" + Int("coins", BaselineCoins);
  out += ",\"itemCounts\":{\"booster_1\":" + Int("booster1", BaselineBooster1);
  out += "},\"savedAt\":" + std::to_string(ReadSavedAt());
  out += "},\"processedTransactions\":";
  AppendList(out, ReadList(TransactionsName));
  out += ",\"processedGrants\":";
  AppendList(out, ReadList(GrantsName));
  out += '}';
  return out;
}

void SampleSnapshotProvider::ApplySnapshot(const std::string& dataJson) {
  JsonValue root;
  std::string error;
  if (!Velmora::Sdk::MiniJson::TryParse(std::string_view(dataJson), root, error))
    throw Kiln::FormatError("sample snapshot is not valid JSON: " + error);
  if (!root.IsObject()) throw Kiln::FormatError("sample snapshot must be a JSON object");

  const JsonValue* progress = ObjectMember(&root, "progress");
  StoreInt(progress, "curLevel", "curLevel");
  StoreInt(progress, "maxLevel", "maxLevel");
  StoreInt(progress, "tutorialStep", "tutorialStep");
  StoreInt(progress, "currentSkinIndex", "currentSkinIndex");

  const JsonValue* flags = ObjectMember(&root, "flags");
  StoreBool(flags, "noAds", "noAds");
  StoreBool(ObjectMember(flags, "itemUnlockStates"), "skin_a", "skinAUnlocked");
  StoreInt(ObjectMember(flags, "skinStates"), "skin_a", "skinAState");

  const JsonValue* wallet = ObjectMember(&root, "wallet");
  StoreInt(wallet, "coins", "coins");
  StoreInt(ObjectMember(wallet, "itemCounts"), "booster_1", "booster1");
  int64_t savedAt = 0;
  if (wallet != nullptr && TruncateToLong(wallet->Find("savedAt"), savedAt))
    PlayerPrefs::SetString(Key("savedAt"), std::to_string(savedAt));

  StoreList(root, TransactionsName);
  StoreList(root, GrantsName);
  PlayerPrefs::Save();
}

bool SampleSnapshotProvider::HasPersistableData(const std::string& dataJson) {
  (void)dataJson;
  for (const char* name : {"savedAt", "curLevel", "noAds", TransactionsName, GrantsName}) {
    if (PlayerPrefs::HasKey(Key(name))) return true;
  }
  return false;
}

bool SampleSnapshotProvider::ApplyDirectReward(const std::string& transactionKey, const std::string& rewardJson) {
  if (transactionKey.empty()) return false;
  std::vector<std::string> processed = ReadList(TransactionsName);
  if (std::find(processed.begin(), processed.end(), transactionKey) != processed.end()) return true;

  JsonValue reward;
  std::string error;
  int32_t gold = 0;
  if (Velmora::Sdk::MiniJson::TryParse(std::string_view(rewardJson), reward, error) && reward.IsObject() &&
      TruncateToInt(reward.Find("gold"), gold) && gold > 0) {
    const int64_t coins = static_cast<int64_t>(Coins()) + gold;
    PlayerPrefs::SetInt(Key("coins"),
                        static_cast<int32_t>(std::min<int64_t>(coins, std::numeric_limits<int32_t>::max())));
    const int64_t now = Kiln::WallClock::Current().UtcNowUnixMs();
    PlayerPrefs::SetString(Key("savedAt"), std::to_string(std::max(now, ReadSavedAt() + 1)));
  }
  processed.push_back(transactionKey);
  WriteList(TransactionsName, processed);
  // Reported as handled only once the coins and the key are on disk together: otherwise the order must stay
  // unfinished so the SDK delivers it again (the key in memory then prevents a second grant).
  return PlayerPrefs::Save();
}

void SampleSnapshotProvider::MarkDirty() { PlayerPrefs::Save(); }

int32_t SampleSnapshotProvider::Coins() { return PlayerPrefs::GetInt(Key("coins"), BaselineCoins); }

std::vector<std::string> SampleSnapshotProvider::ProcessedTransactions() { return ReadList(TransactionsName); }

std::vector<std::string> SampleSnapshotProvider::ProcessedGrants() { return ReadList(GrantsName); }

}  // namespace OrvaneSDK::Samples
