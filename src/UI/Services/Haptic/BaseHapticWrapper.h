#pragma once
// A platform's way of playing vibrations. Haptic owns one (or none on platforms without vibration).
// Main thread only.

#include <functional>
#include <string>

#include "UI/Services/Haptic/HapticPattern.h"

namespace Brindle {

class BaseHapticWrapper {
 public:
  virtual ~BaseHapticWrapper() = default;
  // Connects to the platform's vibration service.
  virtual void Init() = 0;
  // Plays one pulse of durationSeconds at intensity 0-1.
  virtual void Play(float durationSeconds, float intensity) = 0;
  // Plays a registered pattern; an unknown ID does nothing.
  virtual void Play(const std::string& patternID) = 0;
  // Makes a pattern playable by its ID; an ID already registered keeps its first pattern.
  virtual void RegisterPattern(const HapticPattern& pattern) = 0;

 protected:
  // Writes "[Haptic]: " + message to the information log when verbose logging is on.
  void Log(const std::string& message) const;
  // Runs action; an error it raises is logged as "[Haptic]: " + errorMessage with the error's description
  // instead of propagating. Returns false when it failed.
  bool Try(const std::function<void()>& action, const std::string& errorMessage) const;
};

}  // namespace Brindle
