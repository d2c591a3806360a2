#pragma once
// What the Android wrapper needs from the running activity: its "vibrator" system service and the
// platform's API level (SDK_INT). Either call may throw when the platform refuses.

#include <memory>
#include <string>

namespace Brindle {

class IHapticVibrator;

class IHapticPlatform {
 public:
  virtual ~IHapticPlatform() = default;
  // The activity's system service of that name, or null when the device has none.
  virtual std::shared_ptr<IHapticVibrator> GetSystemService(const std::string& name) = 0;
  // The platform's API level.
  virtual int SdkInt() = 0;
};

}  // namespace Brindle
