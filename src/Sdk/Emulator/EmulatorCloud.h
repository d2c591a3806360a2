#pragma once
// The emulated cloud save service: one JSON file per account in a cloud folder, holding the account's latest
// snapshot text, a revision that grows with every upload, the device that wrote it and when. Several
// emulators (two data directories, i.e. two devices of one player) may share one folder; the revision lets
// each device tell whether another one uploaded since it last looked.
//
// Threading: safe from any thread; every read and write of a cloud file in this process is serialised.

#include <cstdint>
#include <string>

namespace Velmora::Sdk {

struct EmulatorCloudRecord {
  int64_t revision = 0;
  int64_t savedAtUnixMs = 0;
  std::string deviceId;
  std::string reason;
  std::string snapshot;  // the exact text the snapshot provider built
};

class EmulatorCloud {
 public:
  // folder: the cloud folder (created on first upload).
  explicit EmulatorCloud(std::string folder);

  // The account's record. False with an empty error when the account has no cloud save yet; false with the
  // reason when the file exists but cannot be read.
  bool TryLoad(const std::string& userId, EmulatorCloudRecord& record, std::string& error) const;
  // Stores snapshot as the account's newest revision; record receives what was written.
  bool TryStore(const std::string& userId, const std::string& snapshot, const std::string& deviceId,
                const std::string& reason, int64_t savedAtUnixMs, EmulatorCloudRecord& record,
                std::string& error) const;
  // The file that holds an account's cloud save (the user id hex-encoded, so any id is a safe file name).
  std::string PathFor(const std::string& userId) const;

 private:
  bool LoadUnlocked(const std::string& userId, EmulatorCloudRecord& record, std::string& error) const;
  std::string folder;
};

}  // namespace Velmora::Sdk
