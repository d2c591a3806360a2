#pragma once
// The start-up module "Save Controller": loads the save file (or starts from a clear save) before every
// module that reads a save record, and starts the autosave. Its two settings are part of the game's
// configuration. Main thread only.

#include <string>

#include "Framework/InitModule.h"
#include "Save/SaveController.h"

namespace Velmora {

class SaveInitModule final : public Brindle::InitModule {
 public:
  static constexpr const char* Name = "Save Controller";

  // Seconds of engine time between two autosaves of a dirty save; 0 or less: no autosave routine.
  float autoSaveDelay = 30.0f;
  // Starts from an empty save and leaves the file alone until the first write (a development setting).
  bool cleanSaveStart = false;

  std::string ModuleName() const override { return Name; }
  void CreateComponent(Brindle::Initializer&) override { SaveController::Init(autoSaveDelay, cleanSaveStart, -1.0f); }
};

}  // namespace Velmora
