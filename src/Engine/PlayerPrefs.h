#pragma once
// The key-value preference store: strings, 32-bit ints and floats by key, kept in memory and written to
// "prefs.json" in the persistent data directory by Save() through DurableFileStore::Current() (so a crash
// leaves the previous or the new file, never a half-written one). The file is read on first use; a damaged
// file is logged and the store starts empty (the damaged file is kept beside it as "prefs.json.corrupt").
// The App saves on quit. A key holds one type; setting another type replaces it; a getter of another type
// returns the default. Main thread only.

#include <cstdint>
#include <string>

namespace Kiln {

class PlayerPrefs {
 public:
  // The file name inside the persistent data directory.
  static constexpr const char* FileName = "prefs.json";

  // The string under key, or defaultValue when absent or not a string.
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  // The int under key, or defaultValue when absent or not an int.
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  // The float under key, or defaultValue when absent or not a float.
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  // Stores a string.
  static void SetString(const std::string& key, const std::string& value);
  // Stores an int.
  static void SetInt(const std::string& key, int32_t value);
  // Stores a float.
  static void SetFloat(const std::string& key, float value);
  // True when key holds a value of any type.
  static bool HasKey(const std::string& key);
  // Removes key.
  static void DeleteKey(const std::string& key);
  // Removes every key.
  static void DeleteAll();
  // Writes the store to disk when it changed; false (with the error logged and in error) on failure.
  static bool Save(std::string& error);
  // Forgets the in-memory store so the next use reads the file again (tests, data directory changes).
  static void ResetStatic();
};

}  // namespace Kiln
