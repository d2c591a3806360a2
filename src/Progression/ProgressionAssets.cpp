/*
 * Loads JSON files from the progression folder and reads optional members out of their objects.
 * TryReadJson takes a path through opening, reading and parsing, and stops with a reason at the
 * first step that fails. The typed readers share one pattern: Member finds the value, a shape
 * check guards it, and the target is written only after that check, so a failed read leaves the
 * default in place.
 */
#include "Progression/ProgressionAssets.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "Engine/Application.h"

namespace Velmora {

std::string ProgressionAssets::PathOf(const std::string& fileName) {
  return Kiln::Application::AssetsPath() + "/" + Folder + "/" + fileName;
}

bool ProgressionAssets::TryReadJson(const std::string& path, Velmora::Sdk::JsonValue& root, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": file cannot be opened";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    error = path + ": file cannot be read";
    return false;
  }
  std::string parseError;
  // The view points into a temporary string that lives until this call ends.
  if (!Velmora::Sdk::MiniJson::TryParse(std::string_view(text.str()), root, parseError)) {
    error = path + ": " + parseError;
    return false;
  }
  // Callers look members up by key, so a valid document with an array or a plain value at its root
  // is refused.
  if (!root.IsObject()) {
    error = path + ": json is not an object";
    return false;
  }
  return true;
}

namespace {

// Folds an explicit null into "absent", which is how every reader below comes to keep the default
// for both.
const Velmora::Sdk::JsonValue* Member(const Velmora::Sdk::JsonValue& object, const char* key) {
  const Velmora::Sdk::JsonValue* node = object.Find(key);
  return node == nullptr || node->IsNull() ? nullptr : node;
}

// Always returns false, so a reader can set the error and fail in one statement.
bool Fail(const std::string& where, const char* key, const char* shape, std::string& error) {
  error = where + "." + key + " must be " + shape;
  return false;
}

}  // namespace

bool ProgressionAssets::ReadBool(const Velmora::Sdk::JsonValue& object, const char* key, bool& target,
                                 const std::string& where, std::string& error) {
  const auto* node = Member(object, key);
  if (node == nullptr) return true;
  if (!node->IsBool()) return Fail(where, key, "true or false", error);
  target = node->BoolValue();
  return true;
}

bool ProgressionAssets::ReadInt(const Velmora::Sdk::JsonValue& object, const char* key, int32_t& target,
                                const std::string& where, std::string& error) {
  const auto* node = Member(object, key);
  if (node == nullptr) return true;
  // The range is tested before the cast: 2147483648 is refused instead of being narrowed to
  // another number.
  if (!node->IsInt() || node->IntValue() < INT32_MIN || node->IntValue() > INT32_MAX)
    return Fail(where, key, "a 32-bit integer", error);
  target = static_cast<int32_t>(node->IntValue());
  return true;
}

bool ProgressionAssets::ReadFloat(const Velmora::Sdk::JsonValue& object, const char* key, float& target,
                                  const std::string& where, std::string& error) {
  const auto* node = Member(object, key);
  if (node == nullptr) return true;
  // Whole numbers are accepted too, so 10 and 10.0 both work for a duration.
  if (node->IsInt()) target = static_cast<float>(node->IntValue());
  else if (node->IsFloat()) target = static_cast<float>(node->FloatValue());
  else return Fail(where, key, "a number", error);
  return true;
}

bool ProgressionAssets::ReadString(const Velmora::Sdk::JsonValue& object, const char* key, std::string& target,
                                   const std::string& where, std::string& error) {
  const auto* node = Member(object, key);
  if (node == nullptr) return true;
  if (!node->IsString()) return Fail(where, key, "a text", error);
  target = node->StringValue();
  return true;
}

}  // namespace Velmora
