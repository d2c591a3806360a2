// The host SDK emulator's profile. Property: a profile is read or refused with a one-line reason.
#include "FuzzSupport.h"
#include "Sdk/Emulator/EmulatorProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Velmora::Sdk::EmulatorProfile profile;
  std::string error;
  if (!Velmora::Sdk::EmulatorProfile::TryParse(Velmora::Fuzz::Text(data, size), profile, error)) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "profile errors are one line", error);
    Velmora::Fuzz::Check(!error.empty(), "a refused profile says why");
  }
  return 0;
}
