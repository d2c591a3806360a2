#include "Sdk/Client/Samples/SampleSnapshotProvider.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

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

// The key lists were first stored plainly joined with ';', which cannot hold a key that contains ';' (such a
// key read back as two other keys and was granted again at every start). Lists are now written with '\\' and
// ';' inside a key escaped by a backslash; the format key says which form the stored lists are in, so files
// written before keep reading as they were. Keys without either character are stored exactly as before.
const char* const ListFormatName = "keyListFormat";
constexpr int32_t EscapedListFormat = 2;

bool ListsAreEscaped() { return PlayerPrefs::GetInt(Key(ListFormatName), 1) == EscapedListFormat; }

// Splits a stored list; empty parts and repeats are dropped, the first occurrence keeps its place.
std::vector<std::string> SplitList(const std::string& joined, bool escaped) {
  std::vector<std::string> items;
  std::unordered_set<std::string> seen;
  std::string part;
  auto finishPart = [&] {
    if (!part.empty() && seen.insert(part).second) items.push_back(part);
    part.clear();
  };
  for (size_t i = 0; i < joined.size(); ++i) {
    const char c = joined[i];
    if (escaped && c == '\\' && i + 1 < joined.size()) {
      part += joined[++i];
    } else if (c == ';') {
      finishPart();
    } else {
      part += c;
    }
  }
  finishPart();
  return items;
}

std::vector<std::string> ReadList(const char* name) {
  return SplitList(PlayerPrefs::GetString(Key(name), ""), ListsAreEscaped());
}

void StoreEscaped(const char* name, const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += ';';
    for (const char c : item) {
      if (c == '\\' || c == ';') joined += '\\';
      joined += c;
    }
  }
  PlayerPrefs::SetString(Key(name), joined);
}

// Writes one list. The first write in the escaped form converts the other stored list too, so both lists and
// the format key change in the same save.
void WriteList(const char* name, const std::vector<std::string>& items) {
  if (!ListsAreEscaped()) {
    for (const char* other : {TransactionsName, GrantsName}) {
      if (std::string(other) != name && PlayerPrefs::HasKey(Key(other))) StoreEscaped(other, ReadList(other));
    }
    PlayerPrefs::SetInt(Key(ListFormatName), EscapedListFormat);
  }
  StoreEscaped(name, items);
}

// One preference value as it was, to be put back.
struct SavedPref {
  std::string key;
  std::optional<int32_t> number;
  std::optional<std::string> text;

  static SavedPref Take(std::string key, bool isInt) {
    SavedPref pref{std::move(key), std::nullopt, std::nullopt};
    if (!PlayerPrefs::HasKey(pref.key)) return pref;
    if (isInt) pref.number = PlayerPrefs::GetInt(pref.key);
    else pref.text = PlayerPrefs::GetString(pref.key);
    return pref;
  }
  void Restore() const {
    if (number) PlayerPrefs::SetInt(key, *number);
    else if (text) PlayerPrefs::SetString(key, *text);
    else PlayerPrefs::DeleteKey(key);
  }
};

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
  std::unordered_set<std::string> seen;
  for (const JsonValue& item : array->Items()) {
    if (!item.IsString() || item.StringValue().empty()) continue;
    if (seen.insert(item.StringValue()).second) items.push_back(item.StringValue());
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
  PlayerPrefs::Save(error);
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
  // Already granted, but handled only once that grant is on disk: a key still waiting for a save that failed
  // must not finish the order.
  std::string error;
  if (std::find(processed.begin(), processed.end(), transactionKey) != processed.end()) return PlayerPrefs::Save(error);

  // What the grant changes, so a failed save can put it back: the order then stays unfinished, and its next
  // delivery grants it again instead of finding a key that never reached the disk.
  const std::vector<SavedPref> before = {
      SavedPref::Take(Key("coins"), true), SavedPref::Take(Key("savedAt"), false),
      SavedPref::Take(Key(TransactionsName), false), SavedPref::Take(Key(GrantsName), false),
      SavedPref::Take(Key(ListFormatName), true)};

  JsonValue reward;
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
  if (PlayerPrefs::Save(error)) return true;

  for (const SavedPref& pref : before) pref.Restore();
  return false;
}

void SampleSnapshotProvider::MarkDirty() {
  std::string error;
  PlayerPrefs::Save(error);
}

int32_t SampleSnapshotProvider::Coins() { return PlayerPrefs::GetInt(Key("coins"), BaselineCoins); }

std::vector<std::string> SampleSnapshotProvider::ProcessedTransactions() { return ReadList(TransactionsName); }

std::vector<std::string> SampleSnapshotProvider::ProcessedGrants() { return ReadList(GrantsName); }

}  // namespace OrvaneSDK::Samples
