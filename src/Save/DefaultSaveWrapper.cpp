/*
 * Forwards loading, writing and deleting to Serializer, with the Save and Try forms ending in the
 * same file call.
 */
#include "Save/DefaultSaveWrapper.h"

#include "Engine/Log.h"
#include "Save/Serializer.h"

namespace Velmora {

GlobalSave DefaultSaveWrapper::Load(const std::string& fileName) {
  return Serializer::Deserialize(fileName, false);
}

void DefaultSaveWrapper::Save(const GlobalSave& store, const std::string& fileName) {
  std::string error;
  if (!TrySave(store, fileName, error)) Kiln::Log::Error("[Save Wrapper] failed to write save file: " + error);
}

void DefaultSaveWrapper::Delete(const std::string& fileName) { Serializer::DeleteFileAtPDP(fileName); }

bool DefaultSaveWrapper::UseThreads() { return false; }

// This override must stay: the base TrySave calls Save, which here calls TrySave, so the two would
// recurse endlessly.
bool DefaultSaveWrapper::TrySave(const GlobalSave& store, const std::string& fileName, std::string& error) {
  return Serializer::TrySerialize(store, fileName, error);
}

// The base version would return true after a failure that Delete merely logs.
bool DefaultSaveWrapper::TryDelete(const std::string& fileName, std::string& error) {
  return Serializer::TryDeleteFileAtPDP(fileName, error);
}

}  // namespace Velmora
