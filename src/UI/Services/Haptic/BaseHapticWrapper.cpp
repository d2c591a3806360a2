/*
 * Gives the platform wrappers one way to report: Try turns anything the action throws into an
 * error log and a false result, and Log checks Haptic's verbose switch on each call.
 */
#include "UI/Services/Haptic/BaseHapticWrapper.h"

#include <exception>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Brindle {

void BaseHapticWrapper::Log(const std::string& message) const {
  if (Haptic::VerboseLogging()) Kiln::Log::Info("[Haptic]: " + message);
}

bool BaseHapticWrapper::Try(const std::function<void()>& action, const std::string& errorMessage) const {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    Kiln::Log::Error("[Haptic]: " + errorMessage + " " + Kiln::DescribeError(error));
  } catch (...) {
    // What was thrown is no std::exception, so there is no description to add.
    Kiln::Log::Error("[Haptic]: " + errorMessage);
  }
  return false;
}

}  // namespace Brindle
