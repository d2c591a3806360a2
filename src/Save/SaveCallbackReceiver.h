#pragma once
// The save system's foothold in the engine: the hidden persistent object "[SAVE CALLBACK RECIEVER]" that
// hosts the autosave routine and writes the save when the application loses focus. Main thread.

namespace Velmora {

class SaveCallbackReceiver {
 public:
  // Name of the engine object.
  static constexpr const char* ObjectName = "[SAVE CALLBACK RECIEVER]";

  // Creates the object when the engine is running and it does not exist yet.
  static void Create();
  // Starts the autosave routine on it: forever, wait delaySeconds of game time, then a save if dirty.
  static void StartAutoSave(float delaySeconds);
  // Destroys the object (and its routine) when it exists.
  static void Destroy();
  // True while the object exists.
  static bool Exists();
  // The engine's time since start-up, seconds (0 when no engine is running).
  static float EngineTimeSinceStart();
};

}  // namespace Velmora
