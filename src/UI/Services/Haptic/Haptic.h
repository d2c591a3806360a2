#pragma once
// Short vibrations for taps and button presses: three preset pulses, a named pattern and an on/off switch
// kept in the save record "haptic". Plays through a platform wrapper; on platforms without one (desktop)
// nothing vibrates and Init logs "[Haptic]: Unsupported platform". Static facade; main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/Services/Haptic/HapticData.h"
#include "UI/Services/Haptic/HapticPattern.h"

namespace Brindle {

class BaseHapticWrapper;
class HapticSave;

class Haptic {
 public:
  // Handler of StateChanged: the new value of IsActive.
  using StateHandler = std::function<void(bool)>;

  // The light tap pulse: 0.05 s at intensity 0.
  static constexpr HapticData HAPTIC_LIGHT{0.05f, 0.0f};
  // The medium pulse (power-ups, screws): 0.08 s at 0.4.
  static constexpr HapticData HAPTIC_MEDIUM{0.08f, 0.4f};
  // The hard pulse: 0.12 s at 0.6.
  static constexpr HapticData HAPTIC_HARD{0.12f, 0.6f};
  // The pattern "light": one 0.3 s pulse at full intensity.
  static const HapticPattern& PATTERN_LIGHT();

  // Binds the save record "haptic" (through the save controller, which must be initialised) and takes its
  // switch; initialises the platform wrapper and registers PATTERN_LIGHT, or logs that the platform has none.
  static void Init();

  // Whether vibrations play.
  static bool IsActive();
  // Switches vibrations on or off: stores the value in the save record, marks the save as needing a write,
  // logs the change when verbose, and raises StateChanged(value).
  static void SetIsActive(bool value);
  // True once Init found a platform wrapper.
  static bool IsInitialized();
  // Binds the save record afresh and takes its switch, raising StateChanged when it changed: the save was
  // replaced (a restored cloud copy, another account). Nothing before Init bound a record.
  static void ReloadFromSave();

  // Verbose logging of state changes and wrapper activity.
  static bool VerboseLogging();
  // Switches verbose logging on.
  static void EnableVerboseLogging();

  // Subscribes to switch changes; returns an id for RemoveStateChanged.
  static int AddStateChanged(StateHandler handler);
  // Unsubscribes the handler with that id (unknown ids are ignored).
  static void RemoveStateChanged(int id);

  // Makes a pattern playable by its ID through the wrapper (no wrapper: nothing).
  static void RegisterPattern(const HapticPattern& pattern);
  // Plays the pulse of a preset.
  static void Play(const HapticData& data);
  // Plays one pulse; only when active, durationSeconds > 0 and a wrapper exists.
  static void Play(float durationSeconds, float intensity);
  // Registers the pattern if it is new and plays it (same conditions as a pulse).
  static void Play(const HapticPattern& pattern);
  // Plays a registered pattern by its ID; only when active and a wrapper exists.
  static void Play(const std::string& patternID);

  // Replaces the platform wrapper used by the next Init (null: none). The Android build installs its
  // wrapper here; tests install one over a recording vibrator.
  static void SetPlatformWrapper(std::shared_ptr<BaseHapticWrapper> wrapper);

  // Forgets all state (in-process restart, tests): switch on, not initialised, no save record, no handlers,
  // no wrapper.
  static void UnloadStatic();
};

}  // namespace Brindle
