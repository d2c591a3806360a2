/*
 * Connects engine events to the save controller through one hidden object that survives scene
 * changes. Create must run before StartAutoSave, which does nothing without a receiver. The
 * autosave routine and the focus handler both end in SaveIfDirty, so a clean store causes no
 * write.
 */
#include "Save/SaveCallbackReceiver.h"

#include <exception>

#include "Engine/App.h"
#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Routine.h"
#include "Engine/Time.h"
#include "Save/SaveController.h"

namespace Velmora {
namespace {

// A save of a dirty store; an error raised by a save object's Flush is logged, never thrown into the engine.
void SaveIfDirty(const char* reason) {
  // TrySave returns write failures as false, so this catch is for errors that are thrown, such as
  // those from a save object's Flush.
  try {
    SaveController::Save(false, true);
  } catch (const std::exception& failure) {
    Kiln::Log::Error(std::string("[Save Controller]: ") + reason + " failed - " + Kiln::DescribeError(failure));
  }
}

Kiln::Routine AutoSave(float delaySeconds) {
  while (true) {
    // Waiting comes first, so the earliest autosave is one full delay after the start. The loop
    // has no exit of its own and runs until its routine is stopped.
    co_await Kiln::WaitSeconds(delaySeconds);
    SaveIfDirty("autosave");
  }
}

}  // namespace

Kiln::ObjectPtr<SaveCallbackReceiver> SaveCallbackReceiver::instance;

void SaveCallbackReceiver::Create() {
  // An object already pending destruction does not count as existing, so a replacement can be
  // created at once.
  if (Kiln::App::Current() == nullptr || Exists()) return;
  Kiln::GameObject* object = Kiln::GameObject::Create(ObjectName);
  object->SetHidden(true);
  Kiln::DontDestroyOnLoad(object);
  instance = object->AddComponent<SaveCallbackReceiver>();
}

void SaveCallbackReceiver::StartAutoSave(float delaySeconds) {
  SaveCallbackReceiver* receiver = instance.Get();
  if (receiver == nullptr) return;
  // A second Init replaces the running autosave instead of adding another.
  receiver->StopRoutine(receiver->autoSave);
  receiver->autoSave = receiver->StartRoutine(AutoSave(delaySeconds));
}

void SaveCallbackReceiver::Destroy() {
  if (Kiln::App::Current() == nullptr) return;
  if (SaveCallbackReceiver* receiver = instance.Get()) {
    // Stopped explicitly so that no autosave runs while the object awaits destruction.
    receiver->StopAllRoutines();
    Kiln::Destroy(&receiver->GetGameObject());
  }
  instance = nullptr;
}

bool SaveCallbackReceiver::Exists() {
  SaveCallbackReceiver* receiver = instance.Get();
  return receiver != nullptr && !receiver->GetGameObject().IsDestroyPending();
}

float SaveCallbackReceiver::EngineTimeSinceStart() {
  return Kiln::App::Current() != nullptr ? Kiln::Time::GameTime() : 0.0f;
}

void SaveCallbackReceiver::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) SaveIfDirty("focus save");
}

}  // namespace Velmora
