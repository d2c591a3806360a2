#pragma once
// The save system's file layer: save records encoded with SaveFileCodec and written through the atomic file
// store, read back with a fall-back to the backup. A file name is joined to the persistent data directory.
// Callers serialise writes to one name (the save controller's SaveFileGate); the path cache is guarded.

#include <span>
#include <string>

#include "Save/GlobalSave.h"

namespace Velmora {

class Serializer {
 public:
  // Caches the persistent data directory.
  static void Init();
  // The persistent data directory (fetched again when the cache is empty).
  static std::string GetPersistentDataPath();
  // Replaces the directory used for every file name ("" goes back to the engine's directory). Tests and
  // tools use this to work on a directory of their choice.
  static void SetPersistentDataPath(const std::string& directory);
  // The full path of a file name.
  static std::string PathOf(const std::string& fileName);

  // Main file first, then its backup. See the source for the exact error texts.
  static bool TryDeserialize(const std::string& fileName, GlobalSave& value, std::string& error, bool& usedBackup);
  // Decodes one record; on failure value is a new empty record and error is "TypeName: message".
  static bool TryDeserializeBytes(std::span<const uint8_t> payload, GlobalSave& value, std::string& error);
  // TryDeserialize; on failure logs (main file present) or warns (logIfFileNotExists) and returns an empty record.
  static GlobalSave Deserialize(const std::string& fileName, bool logIfFileNotExists);
  // Encodes and writes atomically; error is the encoder's "TypeName: message" or the file store's text.
  static bool TrySerialize(const GlobalSave& record, const std::string& fileName, std::string& error);
  // TrySerialize, logging a failure.
  static void Serialize(const GlobalSave& record, const std::string& fileName);
  // True when the main file exists (the backup is not considered).
  static bool FileExistsAtPDP(const std::string& fileName);
  // Removes backup and main and confirms both are gone.
  static bool TryDeleteFileAtPDP(const std::string& fileName, std::string& error);
  // TryDeleteFileAtPDP, logging a failure.
  static void DeleteFileAtPDP(const std::string& fileName);
};

}  // namespace Velmora
