#include "Sdk/Emulator/EmulatorCloud.h"

#include <filesystem>
#include <limits>
#include <mutex>

#include "Base/Text/JsonWriter.h"
#include "Base/HostAtomicFile.h"
#include "Base/MiniJson.h"

namespace Velmora::Sdk {

namespace {

// One lock for every cloud file of the process: two emulators sharing a folder read and bump revisions
// one after the other.
std::mutex& CloudMutex() {
  static std::mutex mutex;
  return mutex;
}

// Reads one cloud file's text into record; false with the reason when it is not a valid record.
bool ParseRecord(const Bytes& bytes, EmulatorCloudRecord& record, std::string& error) {
  JsonValue root;
  if (!MiniJson::TryParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root, error) ||
      !root.IsObject()) {
    error = "cloud file is not a JSON object";
    return false;
  }
  const JsonValue* revision = root.Find("revision");
  const JsonValue* snapshot = root.Find("snapshot");
  if (revision == nullptr || !revision->IsInt() || snapshot == nullptr || !snapshot->IsString()) {
    error = "cloud file has no revision or snapshot";
    return false;
  }
  // The next upload stores revision + 1, so the largest integer has no successor.
  if (revision->IntValue() < 0 || revision->IntValue() == std::numeric_limits<int64_t>::max()) {
    error = "cloud file has an invalid revision";
    return false;
  }
  record.revision = revision->IntValue();
  record.snapshot = snapshot->StringValue();
  if (const JsonValue* savedAt = root.Find("savedAtUnixMs"); savedAt != nullptr && savedAt->IsInt()) {
    record.savedAtUnixMs = savedAt->IntValue();
  }
  if (const JsonValue* device = root.Find("deviceId"); device != nullptr && device->IsString()) {
    record.deviceId = device->StringValue();
  }
  if (const JsonValue* reason = root.Find("reason"); reason != nullptr && reason->IsString()) {
    record.reason = reason->StringValue();
  }
  return true;
}

}  // namespace

EmulatorCloud::EmulatorCloud(std::string folder) : folder(std::move(folder)) {}

std::string EmulatorCloud::PathFor(const std::string& userId) const {
  static const char digits[] = "0123456789abcdef";
  std::string name = "cloud-";
  for (unsigned char c : userId) {
    name += digits[c >> 4];
    name += digits[c & 15];
  }
  return (std::filesystem::path(folder) / (name + ".json")).string();
}

bool EmulatorCloud::TryLoad(const std::string& userId, EmulatorCloudRecord& record, std::string& error) const {
  std::lock_guard<std::mutex> lock(CloudMutex());
  return LoadUnlocked(userId, record, error);
}

bool EmulatorCloud::LoadUnlocked(const std::string& userId, EmulatorCloudRecord& record, std::string& error) const {
  error.clear();
  record = EmulatorCloudRecord();
  const std::string path = PathFor(userId);
  const std::string backup = HostAtomicFile::BackupPath(path);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !std::filesystem::exists(backup, ec)) return false;
  // A main file that reads but does not parse (torn by another writer, edited by hand) falls back to the
  // backup as well: the next upload would otherwise restart the revisions and other devices would ignore it.
  Bytes bytes;
  if (HostAtomicFile::TryRead(path, bytes, error) && ParseRecord(bytes, record, error)) return true;
  std::string mainError = error;
  if (HostAtomicFile::TryRead(backup, bytes, error) && ParseRecord(bytes, record, error)) return true;
  record = EmulatorCloudRecord();
  if (error == "file not found") error = mainError;
  return false;
}

bool EmulatorCloud::TryStore(const std::string& userId, const std::string& snapshot, const std::string& deviceId,
                             const std::string& reason, int64_t savedAtUnixMs, EmulatorCloudRecord& record,
                             std::string& error) const {
  std::lock_guard<std::mutex> lock(CloudMutex());
  EmulatorCloudRecord previous;
  std::string readError;
  if (!LoadUnlocked(userId, previous, readError) && !readError.empty()) {
    // A damaged cloud file cannot be repaired; the new upload replaces it and numbering starts again.
    previous.revision = 0;
  }
  record.revision = previous.revision + 1;
  record.savedAtUnixMs = savedAtUnixMs;
  record.deviceId = deviceId;
  record.reason = reason;
  record.snapshot = snapshot;
  const std::string text = JsonWriter()
                               .Text("userId", userId)
                               .Int("revision", record.revision)
                               .Int("savedAtUnixMs", savedAtUnixMs)
                               .Text("deviceId", deviceId)
                               .Text("reason", reason)
                               .Text("snapshot", snapshot)
                               .Finish();
  return HostAtomicFile::TryWrite(
      PathFor(userId), std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

}  // namespace Velmora::Sdk
