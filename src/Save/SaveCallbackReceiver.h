#pragma once
// The save system's foothold in the engine: the hidden persistent object "[SAVE CALLBACK RECIEVER]" whose
// component hosts the autosave routine and writes the save (if dirty) when the application loses focus.
// Main thread only.

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Routine.h"

namespace Velmora {

class SaveCallbackReceiver final : public Kiln::Component {
 public:
  // Name of the engine object.
  static constexpr const char* ObjectName = "[SAVE CALLBACK RECIEVER]";

  // Creates the object when an engine App is running and the object does not exist yet.
  static void Create();
  // Starts (or restarts) the autosave routine on it: forever, wait delaySeconds of game time, then a save if
  // dirty.
  static void StartAutoSave(float delaySeconds);
  // Destroys the object (and with it its routine) when it exists.
  static void Destroy();
  // True while the object exists and is not being destroyed.
  static bool Exists();
  // The engine's game time since start-up, seconds (0 when no App is running).
  static float EngineTimeSinceStart();

  // Losing focus writes the save when it is dirty.
  void OnApplicationFocus(bool hasFocus) override;

 private:
  static Kiln::ObjectPtr<SaveCallbackReceiver> instance;
  Kiln::RoutineHandle autoSave;
};

}  // namespace Velmora
