#include "Game/TutorialController.h"

namespace Velmora {

void TutorialController::Register(std::unique_ptr<ITutorial> tutorial) {
  if (tutorial != nullptr) tutorials.push_back(std::move(tutorial));
}

void TutorialController::Init() {
  for (const auto& tutorial : tutorials) tutorial->Init();
}

ITutorial* TutorialController::GetTutorial(TutorialID id) const {
  for (const auto& tutorial : tutorials) {
    if (tutorial->Id() == id) return tutorial.get();
  }
  return nullptr;
}

}  // namespace Velmora
