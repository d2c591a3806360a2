#include "Base/DataDirectory.h"

#include <filesystem>
#include <system_error>

namespace Velmora {

bool UsableDataDirectory(const std::string& path, std::string& why) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) {
    why = "it is not a directory";
    return false;
  }
  std::filesystem::create_directories(path, ec);
  if (std::filesystem::is_directory(path)) return true;
  why = ec ? ec.message() : "it cannot be made";
  return false;
}

}  // namespace Velmora
