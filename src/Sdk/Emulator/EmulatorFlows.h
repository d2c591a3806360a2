#pragma once
// What the emulator's flow files (HostSdkEmulator*.cpp) share: the authority mode it reports, its log prefix and
// the payloads more than one flow emits.

#include <string>

#include "Sdk/Emulator/EmulatorProfile.h"

namespace Velmora::Sdk {

inline constexpr const char* AuthorityMode = "DIRECT_GAMECENTER";
inline constexpr const char* LogPrefix = "[HostSdkEmulator] ";

// {"signedIn":…[,"userId":…,"displayName":…]}
std::string AccountPayload(bool signedIn, const EmulatorAccount* account);
// {"state":…[,"errorCode":…]}
std::string CloudStatePayload(const std::string& state, const std::string& errorCode);

}  // namespace Velmora::Sdk
