#include "Save/SaveCallbackReceiver.h"

namespace Velmora {

// Interim: without the engine's object model there is nothing to host the routine yet.
void SaveCallbackReceiver::Create() {}
void SaveCallbackReceiver::StartAutoSave(float) {}
void SaveCallbackReceiver::Destroy() {}
bool SaveCallbackReceiver::Exists() { return false; }
float SaveCallbackReceiver::EngineTimeSinceStart() { return 0.0f; }

}  // namespace Velmora
