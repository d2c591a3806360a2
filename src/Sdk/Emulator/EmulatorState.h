#pragma once
// The emulator's own durable state, the part a real platform keeps on its servers and in its app data:
// who is signed in on this device, which terms each account accepted, the cloud revision this device last
// saw, used gift codes, the store's purchase records (finished or not), and which profile purchases were
// already started. Kept as one JSON file in the state folder, written crash-safely, so a restart of the game
// (a new emulator over the same folder) continues where the last one stopped.
//
// Threading: none inside; HostSdkEmulator guards it with its own lock.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace Velmora::Sdk {

struct EmulatorPurchaseRecord {
  std::string transactionKey;
  std::string productId;
  std::string clientPurchaseId;
  std::string userId;
  std::string rewardJson;
  bool verified = true;       // false while the order is paid but the store has not verified it yet
  bool finished = false;
  bool localHandled = false;  // the finish said the game granted it
};

class EmulatorState {
 public:
  std::string deviceId;
  std::string signedInUserId;                                        // "" when signed out
  std::map<std::string, std::string> termsAccepted;                  // userId → accepted terms version
  std::map<std::string, int64_t> cloudRevisionSeen;                  // userId → cloud revision on this device
  std::map<std::string, std::map<std::string, std::string>> usedCodes;  // userId → code → transaction key
  std::vector<EmulatorPurchaseRecord> purchases;
  std::set<std::string> startedPendingPurchases;                     // userId + "\n" + pending purchase id

  // The file name inside the state folder.
  static constexpr const char* FileName = "emulator-state.json";

  // Reads the state file. A main file that cannot be read, is not JSON or has a member of the wrong kind falls
  // back to the backup: true, usedBackup set and error saying what was wrong with the main file. No file at
  // all gives a fresh state and true; nothing usable gives a fresh state, false and the reason.
  static bool TryLoad(const std::string& path, EmulatorState& state, std::string& error, bool& usedBackup);
  // Reads a state file's bytes (no backup); false with a one-line reason when they are not a state.
  static bool TryParse(std::span<const uint8_t> bytes, EmulatorState& state, std::string& error);
  // Writes the state file crash-safely; false with the reason.
  bool TrySave(const std::string& path, std::string& error) const;
  // The compact JSON text of the state.
  std::string ToJson() const;

  // The purchase record with that key, or nullptr.
  EmulatorPurchaseRecord* FindPurchase(const std::string& transactionKey);
};

}  // namespace Velmora::Sdk
