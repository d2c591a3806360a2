/*
 * Drives start-up as a resumable loop. Start runs modules until one is still unfinished, and
 * Update re-enters the loop once that module reports completion. After the last one, the finished
 * event is raised and the game scene is loaded, unless manual activation holds it back for an
 * explicit request. A single static slot decides which initializer is the live one.
 */
#include "Framework/Initializer.h"

#include <exception>

#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Engine/SceneManager.h"
#include "Framework/InitModule.h"
#include "Framework/LoadingScreen.h"
#include "Engine/StaticReset.h"

namespace Brindle {
namespace {
Kiln::ObjectPtr<Initializer> instance;
}

Initializer* Initializer::Instance() {
  Initializer* live = instance.Get();
  // An object already marked for destruction counts as gone, so a replacement can take the slot in
  // Awake.
  return live != nullptr && !live->IsDestroyPending() ? live : nullptr;
}

Initializer* Initializer::ClearStatic() {
  Initializer* held = instance.Get();
  instance = nullptr;
  return held;
}

void Initializer::Configure(InitializerSettings value) {
  if (started) {
    Kiln::Log::Warning("[Initializer]: start-up already began; the new settings are ignored");
    return;
  }
  settings = std::move(value);
}

void Initializer::Awake() {
  if (Initializer* live = Instance(); live != nullptr && live != this) {
    Kiln::Log::Warning("[Initializer]: an initializer already runs; the new one removes itself");
    // Start and Update check this flag, so the rejected object runs no modules while its
    // destruction is pending.
    duplicate = true;
    Kiln::Destroy(&GetGameObject());
    return;
  }
  instance = this;
  Kiln::DontDestroyOnLoad(&GetGameObject());
}

void Initializer::Start() {
  if (duplicate || started) return;
  started = true;
  if (settings.showLoadingScreen) LoadingScreen::Show();
  RunModules();
}

void Initializer::Update() {
  if (!started || modulesFinished || duplicate) return;
  if (!PreviousDone()) return;
  RunModules();
}

// A null entry stands for a module that could not be created; it counts as done so that it cannot
// hold up the rest.
bool Initializer::PreviousDone() const {
  return modules.empty() || modules.back() == nullptr || modules.back()->IsCompleted();
}

// Example with modules A, B (async), C: Start creates A and B, then the loop breaks because B is
// open. Updates return early until B completes; the next one creates C, finds nothing left and
// finishes start-up.
void Initializer::RunModules() {
  if (running) return;  // a module that completes itself inside CreateComponent must not recurse
  running = true;
  while (nextModule < settings.modules.size()) {
    if (!PreviousDone()) break;
    std::unique_ptr<InitModule> module = settings.modules[nextModule] ? settings.modules[nextModule]() : nullptr;
    // Advanced before the checks, so a failed factory is not tried again and the number logged
    // below counts from 1.
    ++nextModule;
    if (!module) {
      Kiln::Log::Error("[Initializer]: module " + std::to_string(nextModule) + " could not be created");
      modules.push_back(nullptr);
      continue;
    }
    InitModule* raw = module.get();
    // Stored before CreateComponent runs, so the initializer owns the module and FindModule can
    // already return it during its own start-up.
    modules.push_back(std::move(module));
    createdNames.push_back(raw->ModuleName());
    try {
      raw->CreateComponent(*this);
    } catch (const std::exception& e) {
      Kiln::Log::Error("[Initializer]: module \"" + raw->ModuleName() + "\" failed: " + Kiln::ErrorTypeName(e));
      // A failed async module would never call Complete itself, and start-up would wait for it
      // forever.
      raw->Complete();
    }
    if (!raw->IsAsync()) raw->Complete();
  }
  running = false;
  // The second test matters when the last module is async: the index has reached the end, yet that
  // module is still working.
  if (nextModule < settings.modules.size() || !PreviousDone()) return;
  modulesFinished = true;
  Kiln::Log::Info("[Initializer]: " + std::to_string(createdNames.size()) + " init modules ready");
  OnModulesFinished.Raise();
  // Read only now, so a module may still switch manual activation on while it starts. A load
  // request that came early is honoured here.
  if (!manualActivation || loadRequested) LoadGameNow();
}

void Initializer::LoadGameWithLoadingScreen() {
  loadRequested = true;
  if (modulesFinished) LoadGameNow();
}

void Initializer::LoadGameNow() {
  // A handler of OnModulesFinished may have requested the load already; this stops the second one.
  if (gameLoadStarted) return;
  gameLoadStarted = true;
  if (!LoadingScreen::IsShown()) LoadingScreen::Show();
  if (!Kiln::SceneManager::LoadScene(settings.gameSceneIndex)) {
    Kiln::Log::Error("[Initializer]: game scene " + std::to_string(settings.gameSceneIndex) + " is not registered");
  }
}

InitModule* Initializer::FindModule(const std::string& name) const {
  for (const auto& module : modules) {
    if (module && module->ModuleName() == name) return module.get();
  }
  return nullptr;
}

void Initializer::OnDestroy() {
  // A rejected duplicate is destroyed too and must leave the live initializer's slot alone.
  if (instance.Get() == this) instance = nullptr;
}

// The in-process reboot destroys the initializer itself (it survives scene loads); tests clear the slot.
KILN_STATIC_RESET("Initializer", Kiln::ResetScope::Process, [] { Initializer::ClearStatic(); },
                  [] { return Kiln::ResetStateText(instance.Get() != nullptr); })

}  // namespace Brindle
