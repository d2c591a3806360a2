#pragma once
// The shipped storage strategy: the file layer (Serializer) over the atomic file store. Save and Delete only
// log their failures; the Try forms return them.

#include "Save/BaseSaveWrapper.h"

namespace Velmora {

class DefaultSaveWrapper : public BaseSaveWrapper {
 public:
  // The stored record, or an empty one when main and backup are missing (not logged) or unreadable (logged).
  GlobalSave Load(const std::string& fileName) override;
  // TrySave through the virtual slot; a failure logs "[Save Wrapper] failed to write save file: " + error.
  void Save(const GlobalSave& store, const std::string& fileName) override;
  // Serializer::DeleteFileAtPDP (logs a failure).
  void Delete(const std::string& fileName) override;
  // False.
  bool UseThreads() override;
  // Serializer::TrySerialize.
  bool TrySave(const GlobalSave& store, const std::string& fileName, std::string& error) override;
  // Serializer::TryDeleteFileAtPDP.
  bool TryDelete(const std::string& fileName, std::string& error) override;
};

}  // namespace Velmora
