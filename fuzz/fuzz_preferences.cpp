// The preference store's file, read as the engine reads it at first use. Properties: any file reads (a damaged
// one as an empty store) without a crash, and whatever was read saves and reads back the same.
#include <fstream>

#include "FuzzSupport.h"
#include "Engine/PlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Kiln::PlayerPrefs;
  Velmora::Fuzz::Engine engine;
  const std::string path = Velmora::Fuzz::DataDirectory() + "/" + PlayerPrefs::FileName;
  std::error_code ec;
  std::filesystem::remove(path + ".bak", ec);
  std::filesystem::remove(path + ".corrupt", ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  PlayerPrefs::ResetStatic();
  const std::string value = PlayerPrefs::GetString("fuzz.key", "absent");
  PlayerPrefs::SetString("fuzz.marker", value);
  std::string error;
  Velmora::Fuzz::Check(PlayerPrefs::Save(error), "a store that was read can be saved");
  PlayerPrefs::ResetStatic();
  Velmora::Fuzz::Check(PlayerPrefs::GetString("fuzz.marker", "") == value, "saved preferences read back");
  Velmora::Fuzz::Check(PlayerPrefs::GetString("fuzz.key", "absent") == value, "read values survive a save");
  return 0;
}
