#pragma once
// The start scene's initializer: runs the init modules in their configured order (waiting for async ones),
// then loads the game scene behind the loading screen. With manual activation (the host SDK module switches
// it on) the game scene is loaded only when LoadGameWithLoadingScreen is called; a call that comes before the
// modules are done is remembered and carried out once they are.
//
// The initializer's object survives scene loads; Instance() is the static slot the in-process restart clears
// (ClearStatic) before it destroys the object. A second initializer while one lives destroys itself. A module
// that throws is logged with its error's type name and start-up goes on with the next one.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Framework/CallbackList.h"
#include "Framework/InitializerSettings.h"

namespace Brindle {

class InitModule;

class Initializer final : public Kiln::Component {
 public:
  // Raised once every module is done.
  CallbackList<> OnModulesFinished;

  // Sets what to run (before Start; later calls are ignored once start-up began).
  void Configure(InitializerSettings value);
  // Switches manual activation on or off: on, the game scene waits for LoadGameWithLoadingScreen.
  void SetManualActivation(bool value) { manualActivation = value; }
  // True when manual activation is on.
  bool IsManualActivation() const { return manualActivation; }
  // Loads the game scene behind the loading screen (now, or once the modules are done). Only the first call
  // loads; later ones are ignored.
  void LoadGameWithLoadingScreen();
  // True once every module is done.
  bool AreModulesFinished() const { return modulesFinished; }
  // True once the game scene load was requested.
  bool IsGameLoadStarted() const { return gameLoadStarted; }
  // Names of the modules created so far, in order.
  const std::vector<std::string>& CreatedModuleNames() const { return createdNames; }
  // The module with that name, or nullptr.
  InitModule* FindModule(const std::string& name) const;

  // The live initializer, or nullptr.
  static Initializer* Instance();
  // Clears the static slot (the in-process restart) and returns what it held.
  static Initializer* ClearStatic();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool PreviousDone() const;
  void RunModules();
  void LoadGameNow();

  InitializerSettings settings;
  std::vector<std::unique_ptr<InitModule>> modules;
  std::vector<std::string> createdNames;
  size_t nextModule = 0;
  bool started = false;
  bool running = false;
  bool modulesFinished = false;
  bool manualActivation = false;
  bool loadRequested = false;
  bool gameLoadStarted = false;
  bool duplicate = false;
};

}  // namespace Brindle
