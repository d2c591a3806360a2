#include "Sdk/Emulator/EmulatorState.h"

#include <filesystem>

#include "Sdk/Emulator/EmulatorJsonWriter.h"
#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace Velmora::Sdk {

namespace {

std::string QuoteText(const std::string& text) { return "\"" + JsonX::Escape(text) + "\""; }

std::string TextMap(const std::map<std::string, std::string>& values) {
  EmulatorJsonWriter writer;
  for (const auto& [key, value] : values) writer.Text(key, value);
  return writer.Finish();
}

std::string ReadText(const JsonValue& node, const char* key) {
  const JsonValue* value = node.Find(key);
  return value != nullptr && value->IsString() ? value->StringValue() : std::string();
}

bool ReadBool(const JsonValue& node, const char* key) {
  const JsonValue* value = node.Find(key);
  return value != nullptr && value->IsBool() && value->BoolValue();
}

void ReadTextMap(const JsonValue* node, std::map<std::string, std::string>& out) {
  if (node == nullptr || !node->IsObject()) return;
  for (const auto& [key, value] : node->Members()) {
    if (value.IsString()) out[key] = value.StringValue();
  }
}

}  // namespace

bool EmulatorState::TryLoad(const std::string& path, EmulatorState& state, std::string& error) {
  state = EmulatorState();
  if (!std::filesystem::exists(path) && !std::filesystem::exists(HostAtomicFile::BackupPath(path))) return true;
  Bytes bytes;
  bool usedBackup = false;
  if (!HostAtomicFile::TryReadWithBackup(path, bytes, error, usedBackup)) return false;
  JsonValue root;
  if (!MiniJson::TryParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root, error)) {
    error = "state file is not valid json: " + error;
    return false;
  }
  if (!root.IsObject()) {
    error = "state file root must be an object";
    return false;
  }
  state.deviceId = ReadText(root, "deviceId");
  state.signedInUserId = ReadText(root, "signedInUserId");
  ReadTextMap(root.Find("termsAccepted"), state.termsAccepted);
  if (const JsonValue* seen = root.Find("cloudRevisionSeen"); seen != nullptr && seen->IsObject()) {
    for (const auto& [user, value] : seen->Members()) {
      if (value.IsInt()) state.cloudRevisionSeen[user] = value.IntValue();
    }
  }
  if (const JsonValue* used = root.Find("usedCodes"); used != nullptr && used->IsObject()) {
    for (const auto& [user, codes] : used->Members()) ReadTextMap(&codes, state.usedCodes[user]);
  }
  if (const JsonValue* purchases = root.Find("purchases"); purchases != nullptr && purchases->IsArray()) {
    for (const JsonValue& item : purchases->Items()) {
      if (!item.IsObject()) continue;
      EmulatorPurchaseRecord record;
      record.transactionKey = ReadText(item, "transactionKey");
      record.productId = ReadText(item, "productId");
      record.clientPurchaseId = ReadText(item, "clientPurchaseId");
      record.userId = ReadText(item, "userId");
      record.rewardJson = ReadText(item, "rewardJson");
      record.finished = ReadBool(item, "finished");
      record.localHandled = ReadBool(item, "localHandled");
      if (!record.transactionKey.empty()) state.purchases.push_back(record);
    }
  }
  if (const JsonValue* started = root.Find("startedPendingPurchases"); started != nullptr && started->IsArray()) {
    for (const JsonValue& item : started->Items()) {
      if (item.IsString()) state.startedPendingPurchases.insert(item.StringValue());
    }
  }
  return true;
}

std::string EmulatorState::ToJson() const {
  EmulatorJsonWriter seen;
  for (const auto& [user, revision] : cloudRevisionSeen) seen.Int(user, revision);
  EmulatorJsonWriter used;
  for (const auto& [user, codes] : usedCodes) used.Raw(user, TextMap(codes));
  std::string purchaseList = "[";
  for (const EmulatorPurchaseRecord& record : purchases) {
    if (purchaseList.size() > 1) purchaseList += ',';
    purchaseList += EmulatorJsonWriter()
                        .Text("transactionKey", record.transactionKey)
                        .Text("productId", record.productId)
                        .Text("clientPurchaseId", record.clientPurchaseId)
                        .Text("userId", record.userId)
                        .Text("rewardJson", record.rewardJson)
                        .Bool("finished", record.finished)
                        .Bool("localHandled", record.localHandled)
                        .Finish();
  }
  purchaseList += ']';
  std::string started = "[";
  for (const std::string& key : startedPendingPurchases) {
    if (started.size() > 1) started += ',';
    started += QuoteText(key);
  }
  started += ']';
  return EmulatorJsonWriter()
      .Int("version", 1)
      .Text("deviceId", deviceId)
      .Text("signedInUserId", signedInUserId)
      .Raw("termsAccepted", TextMap(termsAccepted))
      .Raw("cloudRevisionSeen", seen.Finish())
      .Raw("usedCodes", used.Finish())
      .Raw("purchases", purchaseList)
      .Raw("startedPendingPurchases", started)
      .Finish();
}

bool EmulatorState::TrySave(const std::string& path, std::string& error) const {
  // The write creates the state folder (synced into its parent) when it is missing.
  const std::string text = ToJson();
  return HostAtomicFile::TryWrite(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

EmulatorPurchaseRecord* EmulatorState::FindPurchase(const std::string& transactionKey) {
  for (EmulatorPurchaseRecord& record : purchases) {
    if (record.transactionKey == transactionKey) return &record;
  }
  return nullptr;
}

}  // namespace Velmora::Sdk
