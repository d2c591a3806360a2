/*
 * Creates the tutorial components for a scene: BuildShipped loads the database, BuildAll walks its
 * entries and Build adds the matching component to one shared holder object. A load failure is
 * logged and gives a count of 0.
 */
#include "UI/Tutorials/TutorialFactory.h"

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Transform.h"
#include "UI/Tutorials/FirstLevelTutorial.h"
#include "UI/Tutorials/PowerUpTutorial.h"
#include "UI/Tutorials/TutorialDatabase.h"

namespace Brindle {

namespace {

// Looks at direct children only and reuses the first with the right name, so repeated builds share
// one object.
Kiln::GameObject& Holder(Kiln::Transform& parent) {
  for (Kiln::Transform* child : parent.Children()) {
    if (child->GetGameObject().Name() == TutorialFactory::ObjectName) return child->GetGameObject();
  }
  return *Kiln::GameObject::Create(TutorialFactory::ObjectName, &parent);
}

}  // namespace

BaseTutorial* TutorialFactory::Build(Kiln::Transform& parent, const TutorialSettings& settings,
                                     const TutorialDatabase& database) {
  Kiln::GameObject& holder = Holder(parent);
  BaseTutorial* tutorial = nullptr;
  switch (settings.id) {
    case TutorialID::FirstLevel: tutorial = holder.AddComponent<FirstLevelTutorial>(); break;
    case TutorialID::PURemovePlank: tutorial = holder.AddComponent<PURemovePlankTutorial>(); break;
    case TutorialID::PUExtraHole: tutorial = holder.AddComponent<PUExtraHoleTutorial>(); break;
    case TutorialID::PURemoveScrew: tutorial = holder.AddComponent<PURemoveScrewTutorial>(); break;
    case TutorialID::PUTimer: tutorial = holder.AddComponent<PUTimerTutorial>(); break;
    case TutorialID::None: break;
  }
  // The component gets its settings only after AddComponent has returned, so code that runs while
  // it is being added cannot rely on them.
  if (tutorial != nullptr) tutorial->Configure(settings, database.highlightColor);
  return tutorial;
}

// An entry with the id None makes no component and is not counted.
int TutorialFactory::BuildAll(Kiln::Transform& parent, const TutorialDatabase& database) {
  int made = 0;
  for (const TutorialSettings& settings : database.tutorials) {
    if (Build(parent, settings, database) != nullptr) ++made;
  }
  return made;
}

int TutorialFactory::BuildShipped(Kiln::Transform& parent) {
  // This database is gone when the method returns, so components must not hold references into it.
  TutorialDatabase database;
  std::string error;
  if (!TutorialDatabase::TryLoadShipped(database, error)) {
    Kiln::Log::Error("[Tutorials]: the tutorials cannot be loaded, the game goes on without them: " + error);
    return 0;
  }
  return BuildAll(parent, database);
}

}  // namespace Brindle
