#pragma once
// Reading the authored progression assets (JSON files under the shipped assets folder "progression/").
// Main thread; synchronous, like any other authored settings the game starts from.

#include <cstdint>
#include <string>

#include "Base/MiniJson.h"

namespace Velmora {

class ProgressionAssets {
 public:
  // Folder of the progression assets inside the shipped assets.
  static constexpr const char* Folder = "progression";

  // The full path of a progression asset file.
  static std::string PathOf(const std::string& fileName);
  // Reads and parses a JSON file; false with a readable reason ("<path>: <why>") on failure.
  static bool TryReadJson(const std::string& path, Velmora::Sdk::JsonValue& root, std::string& error);
  // Reads the shipped asset fileName and parses it with T::TryParse(root, target, error); on failure the
  // error names the file and target is left as it was.
  template <class T>
  static bool TryLoadShipped(const std::string& fileName, T& target, std::string& error) {
    Velmora::Sdk::JsonValue root;
    const std::string path = PathOf(fileName);
    if (!TryReadJson(path, root, error)) return false;
    if (!T::TryParse(root, target, error)) {
      error = path + ": " + error;
      return false;
    }
    return true;
  }

  // Optional members of an authored object: an absent (or null) member keeps the target's default and
  // succeeds; a member of the wrong shape fails with "<where>.<key> must be <shape>".
  static bool ReadBool(const Velmora::Sdk::JsonValue& object, const char* key, bool& target,
                       const std::string& where, std::string& error);
  static bool ReadInt(const Velmora::Sdk::JsonValue& object, const char* key, int32_t& target,
                      const std::string& where, std::string& error);
  static bool ReadFloat(const Velmora::Sdk::JsonValue& object, const char* key, float& target,
                        const std::string& where, std::string& error);
  static bool ReadString(const Velmora::Sdk::JsonValue& object, const char* key, std::string& target,
                         const std::string& where, std::string& error);
};

}  // namespace Velmora
