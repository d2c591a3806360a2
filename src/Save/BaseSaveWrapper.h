#pragma once
// The replaceable storage strategy of the save controller: loads, writes and deletes the save file by name.
// The strategy in use (ActiveWrapper) is a DefaultSaveWrapper unless a test or tool installs another before
// start. Main thread (writes run under the controller's SaveFileGate).

#include <memory>
#include <string>

#include "Save/GlobalSave.h"

namespace Velmora {

class BaseSaveWrapper {
 public:
  virtual ~BaseSaveWrapper() = default;

  // 1. The stored record of fileName (an empty one when there is none).
  virtual GlobalSave Load(const std::string& fileName) = 0;
  // 2. Writes the record under fileName.
  virtual void Save(const GlobalSave& store, const std::string& fileName) = 0;
  // 3. Deletes fileName.
  virtual void Delete(const std::string& fileName) = 0;
  // 4. Whether the strategy wants a worker thread; false (every save runs on the caller's thread).
  virtual bool UseThreads();
  // 5. Save; an error it raises becomes "TypeName: message" and false.
  virtual bool TrySave(const GlobalSave& store, const std::string& fileName, std::string& error);
  // 6. Delete; an error it raises becomes "TypeName: message" and false.
  virtual bool TryDelete(const std::string& fileName, std::string& error);

  // The strategy in use (created as a DefaultSaveWrapper on first use).
  static BaseSaveWrapper& ActiveWrapper();
  // Installs another strategy (nullptr restores the default). For tests and tools, before Init.
  static void SetActiveWrapper(std::shared_ptr<BaseSaveWrapper> wrapper);
};

}  // namespace Velmora
