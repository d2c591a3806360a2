/*
 * Turns an emulator state into one JSON document and back, and keeps that document on disk with a
 * backup beside it. Loading tries the main file first and falls back to the backup when the main
 * one can't be read or parsed; both go through the same strict parser, which resets the state
 * before filling it. Saving serializes the whole state and hands the text to the atomic file
 * writer in one piece. Writer and parser share member names and value kinds, so a change to one
 * needs the matching change in the other.
 */
#include "Sdk/Emulator/EmulatorState.h"

#include <filesystem>

#include "Base/Text/JsonWriter.h"
#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/OneLine.h"

namespace Velmora::Sdk {

namespace {

std::string QuoteText(const std::string& text) { return "\"" + JsonX::Escape(text) + "\""; }

// Builds a flat JSON object of string values. The result is finished JSON, so callers embed it
// with Raw; Text would turn it into a quoted string.
std::string TextMap(const std::map<std::string, std::string>& values) {
  JsonWriter writer;
  for (const auto& [key, value] : values) writer.Text(key, value);
  return writer.Finish();
}

// Reads the state document strictly: a member of the wrong kind makes the whole file damaged (and so sends the
// reader to the backup) instead of silently reading as "nothing there", which would forget purchases and
// start the profile's purchases a second time.
class StateReader {
 public:
  // Keeps a reference to the caller's error string, so the reader must not outlive it.
  explicit StateReader(std::string& error) : error(error) {}

  // Returns false in every case, so a caller can report and stop in one statement. The member path
  // can hold names taken from the file, hence OneLine before it enters the message.
  bool Fail(const std::string& member, const char* what) {
    error = "state file member " + OneLine(member) + " " + what;
    return false;
  }
  // The member's text; false when present but not a string.
  bool Text(const JsonValue& node, const std::string& where, const char* key, std::string& out) {
    const JsonValue* value = node.Find(key);
    // An absent member counts as success and leaves out untouched, so the default already held by
    // the state or record survives.
    if (value == nullptr) return true;
    if (!value->IsString()) return Fail(where + key, "must be a string");
    out = value->StringValue();
    return true;
  }
  // Follows the same rule as Text: absent keeps the default, while a present value of another
  // kind, such as 1 for true, is refused.
  bool Bool(const JsonValue& node, const std::string& where, const char* key, bool& out) {
    const JsonValue* value = node.Find(key);
    if (value == nullptr) return true;
    if (!value->IsBool()) return Fail(where + key, "must be true or false");
    out = value->BoolValue();
    return true;
  }
  // An object member whose values all pass read(name, value); absent is empty.
  template <class Read>
  bool Object(const JsonValue& root, const char* key, Read&& read) {
    const JsonValue* node = root.Find(key);
    if (node == nullptr) return true;
    if (!node->IsObject()) return Fail(key, "must be an object");
    for (const auto& [name, value] : node->Members()) {
      // The callback gets the full path for its messages, for example
      // "termsAccepted.emulator-player", and the first refusal ends the loop with the error it
      // set.
      if (!read(std::string(key) + "." + name, name, value)) return false;
    }
    return true;
  }
  bool TextMap(const std::string& where, const JsonValue& node, std::map<std::string, std::string>& out) {
    if (!node.IsObject()) return Fail(where, "must be an object");
    for (const auto& [name, value] : node.Members()) {
      if (!value.IsString()) return Fail(where + "." + name, "must be a string");
      out[name] = value.StringValue();
    }
    return true;
  }

 private:
  std::string& error;
};

bool ParseState(std::span<const uint8_t> bytes, EmulatorState& state, std::string& error) {
  state = EmulatorState();
  JsonValue root;
  if (!MiniJson::TryParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root, error)) {
    // The parser has already put its reason in error, so the prefix is added around it here.
    error = "state file is not valid json: " + error;
    return false;
  }
  if (!root.IsObject()) {
    error = "state file root must be an object";
    return false;
  }
  StateReader reader(error);
  if (!reader.Text(root, "", "deviceId", state.deviceId) || !reader.Text(root, "", "signedInUserId", state.signedInUserId)) {
    return false;
  }
  // The && chain stops at the first failing member, so error names that one and is not overwritten
  // by a later one.
  const bool mapsRead =
      reader.Object(root, "termsAccepted",
                    [&](const std::string& where, const std::string& user, const JsonValue& value) {
                      if (!value.IsString()) return reader.Fail(where, "must be a string");
                      state.termsAccepted[user] = value.StringValue();
                      return true;
                    }) &&
      reader.Object(root, "cloudRevisionSeen",
                    [&](const std::string& where, const std::string& user, const JsonValue& value) {
                      if (!value.IsInt()) return reader.Fail(where, "must be an integer");
                      state.cloudRevisionSeen[user] = value.IntValue();
                      return true;
                    }) &&
      reader.Object(root, "usedCodes", [&](const std::string& where, const std::string& user, const JsonValue& value) {
        // Indexing creates the user's entry first, so a user with an empty code object is still
        // kept.
        return reader.TextMap(where, value, state.usedCodes[user]);
      });
  if (!mapsRead) return false;

  if (const JsonValue* purchases = root.Find("purchases")) {
    if (!purchases->IsArray()) return reader.Fail("purchases", "must be an array");
    for (size_t i = 0; i < purchases->Items().size(); ++i) {
      const JsonValue& item = purchases->Items()[i];
      // The trailing dot lets the readers append a key directly, giving "purchases[0].productId";
      // the message about the item itself cuts it off to get "purchases[0]".
      const std::string where = "purchases[" + std::to_string(i) + "].";
      if (!item.IsObject()) return reader.Fail(where.substr(0, where.size() - 1), "must be an object");
      EmulatorPurchaseRecord record;
      if (!reader.Text(item, where, "transactionKey", record.transactionKey) ||
          !reader.Text(item, where, "productId", record.productId) ||
          !reader.Text(item, where, "clientPurchaseId", record.clientPurchaseId) ||
          !reader.Text(item, where, "userId", record.userId) || !reader.Text(item, where, "rewardJson", record.rewardJson) ||
          !reader.Bool(item, where, "verified", record.verified) || !reader.Bool(item, where, "finished", record.finished) ||
          !reader.Bool(item, where, "localHandled", record.localHandled)) {
        return false;
      }
      // Also catches an absent key, since the record then keeps an empty one. FindPurchase
      // identifies records by this key.
      if (record.transactionKey.empty()) return reader.Fail(where + "transactionKey", "must not be empty");
      state.purchases.push_back(record);
    }
  }
  if (const JsonValue* started = root.Find("startedPendingPurchases")) {
    if (!started->IsArray()) return reader.Fail("startedPendingPurchases", "must be an array");
    for (const JsonValue& item : started->Items()) {
      if (!item.IsString()) return reader.Fail("startedPendingPurchases", "must list texts");
      state.startedPendingPurchases.insert(item.StringValue());
    }
  }
  return true;
}

}  // namespace

// On false, state may already hold the members read before the fault, so callers should discard
// it.
bool EmulatorState::TryParse(std::span<const uint8_t> bytes, EmulatorState& state, std::string& error) {
  return ParseState(bytes, state, error);
}

bool EmulatorState::TryLoad(const std::string& path, EmulatorState& state, std::string& error, bool& usedBackup) {
  state = EmulatorState();
  error.clear();
  usedBackup = false;
  const std::string backup = HostAtomicFile::BackupPath(path);
  // Neither file existing is a first start, not a failure: the answer is true with a default
  // state. If only the backup exists, the main read fails below and the backup is used.
  if (!std::filesystem::exists(path) && !std::filesystem::exists(backup)) return true;
  Bytes bytes;
  if (HostAtomicFile::TryRead(path, bytes, error) && ParseState(bytes, state, error)) return true;
  // Saved so that a double failure can report both reasons. When the backup succeeds, error still
  // holds the main file's reason although the result is true; usedBackup tells the cases apart.
  const std::string mainError = error;
  std::string backupError;
  if (HostAtomicFile::TryRead(backup, bytes, backupError) && ParseState(bytes, state, backupError)) {
    usedBackup = true;
    return true;
  }
  // Drops whatever a failed parse left half filled.
  state = EmulatorState();
  // A missing backup adds nothing useful, so only the main reason is given. This compares the
  // exact text from HostAtomicFile, so rewording it there changes the message here.
  error = backupError == "file not found" ? mainError : mainError + " / backup: " + backupError;
  return false;
}

std::string EmulatorState::ToJson() const {
  JsonWriter seen;
  for (const auto& [user, revision] : cloudRevisionSeen) seen.Int(user, revision);
  JsonWriter used;
  for (const auto& [user, codes] : usedCodes) used.Raw(user, TextMap(codes));
  std::string purchaseList = "[";
  for (const EmulatorPurchaseRecord& record : purchases) {
    // The text is just "[" (length 1) before the first record, so the comma appears only from the
    // second one on.
    if (purchaseList.size() > 1) purchaseList += ',';
    purchaseList += JsonWriter()
                        .Text("transactionKey", record.transactionKey)
                        .Text("productId", record.productId)
                        .Text("clientPurchaseId", record.clientPurchaseId)
                        .Text("userId", record.userId)
                        .Text("rewardJson", record.rewardJson)
                        .Bool("verified", record.verified)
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
  return JsonWriter()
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

// Returns the first match, or nullptr. The pointer leads into purchases itself, so writes through
// it change the state, and it should not be kept across changes to that list.
EmulatorPurchaseRecord* EmulatorState::FindPurchase(const std::string& transactionKey) {
  for (EmulatorPurchaseRecord& record : purchases) {
    if (record.transactionKey == transactionKey) return &record;
  }
  return nullptr;
}

}  // namespace Velmora::Sdk
