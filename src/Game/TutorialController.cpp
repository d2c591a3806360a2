/*
 * Keeps a static list of tutorials and initialises one on demand when it is looked up by id. Init
 * makes the scene's controller reachable through the instance pointer, which Overlay needs, while
 * registration and lookup work on the list alone. OnDestroy unloads the registered tutorials
 * before dropping them; UnloadStatic just resets the shared state.
 */
#include "Game/TutorialController.h"

#include <algorithm>

#include "Engine/StaticReset.h"
#include "Framework/UI/TutorialOverlay.h"

namespace Brindle {

TutorialController* TutorialController::instance = nullptr;
std::vector<ITutorial*> TutorialController::tutorials;
bool TutorialController::skipTutorial = false;

std::string TutorialIDName(TutorialID id) {
  switch (id) {
    case TutorialID::None: return "None";
    case TutorialID::FirstLevel: return "FirstLevel";
    case TutorialID::PURemovePlank: return "PURemovePlank";
    case TutorialID::PUExtraHole: return "PUExtraHole";
    case TutorialID::PURemoveScrew: return "PURemoveScrew";
    case TutorialID::PUTimer: return "PUTimer";
  }
  return "";
}

std::string ITutorial::SaveName(TutorialID id) {
  std::string name = SAVE_IDENTIFIER;
  // The placeholder sits at index 9, so id 2 gives "TUTORIAL:PURemovePlank". An id outside the
  // enumeration leaves just "TUTORIAL:".
  return name.replace(name.find("{0}"), 3, TutorialIDName(id));
}

void TutorialController::Init() {
  instance = this;
  skipTutorial = false;
  if (tutorialOverlay) tutorialOverlay->Init();
}

void TutorialController::OnDestroy() {
  // Iterates a copy because an Unload that calls RemoveTutorial would erase from the list during
  // the loop.
  const std::vector<ITutorial*> registered = tutorials;
  for (ITutorial* tutorial : registered) tutorial->Unload();
  tutorials.clear();
  // If another controller's Init has already taken over the pointer, it stays.
  if (instance == this) instance = nullptr;
}

void TutorialController::RegisterTutorial(ITutorial* tutorial) {
  if (tutorial == nullptr || std::find(tutorials.begin(), tutorials.end(), tutorial) != tutorials.end()) return;
  tutorials.push_back(tutorial);
}

void TutorialController::RemoveTutorial(ITutorial* tutorial) { std::erase(tutorials, tutorial); }

ITutorial* TutorialController::GetTutorial(TutorialID id) {
  for (ITutorial* tutorial : tutorials) {
    // When two tutorials share an id, the one registered first wins.
    if (tutorial->Id() != id) continue;
    ActivateTutorial(tutorial);
    return tutorial;
  }
  return nullptr;
}

void TutorialController::ActivateTutorial(ITutorial* tutorial) {
  if (tutorial != nullptr && !tutorial->IsInitialised()) tutorial->Init();
}

TutorialOverlay* TutorialController::Overlay() {
  return instance != nullptr ? instance->tutorialOverlay.Get() : nullptr;
}

void TutorialController::UnloadStatic() {
  instance = nullptr;
  tutorials.clear();
  skipTutorial = false;
}

KILN_STATIC_RESET("TutorialController", Kiln::ResetScope::Session, &TutorialController::UnloadStatic,
                  [] { return Kiln::ResetStateText(TutorialController::Instance() != nullptr, TutorialController::Tutorials().size(), TutorialController::SkipTutorial()); })

}  // namespace Brindle
