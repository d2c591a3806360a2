#pragma once
// Keeps the tutorials of the game scene and hands out the one asked for by id. Each tutorial is a component
// that registers itself here while it is enabled (in registration order, each at most once); the game
// controller asks for the first-level tutorial at start-up, and a tutorial that is missing or already
// finished leaves the start-up on its ordinary path (the main menu). The controller also owns the tutorial
// overlay the tutorials show through (dimming layer and pointing hand). One component on the game scene's
// root; the list is static so tutorials reach it without a reference. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"

namespace Brindle {

class TutorialOverlay;

// Ids of the tutorials the game knows; the names are part of their save records' names.
enum class TutorialID : int32_t {
  None = 0,
  FirstLevel = 1,
  PURemovePlank = 2,
  PUExtraHole = 3,
  PURemoveScrew = 4,
  PUTimer = 5,
};

// "FirstLevel" for TutorialID::FirstLevel; "" for an id outside the enumeration.
std::string TutorialIDName(TutorialID id);

class ITutorial {
 public:
  // The save record's name: {0} is the id's name ("TUTORIAL:FirstLevel").
  static constexpr const char* SAVE_IDENTIFIER = "TUTORIAL:{0}";
  // SAVE_IDENTIFIER filled in for an id.
  static std::string SaveName(TutorialID id);

  virtual ~ITutorial() = default;
  virtual TutorialID Id() const = 0;
  // Running now (kept in the save).
  virtual bool IsActive() const = 0;
  // The player has been through it, completed or abandoned (kept in the save; never reverts).
  virtual bool IsFinished() const = 0;
  virtual bool IsInitialised() const = 0;
  // How far it got (kept in the save).
  virtual int32_t Progress() const = 0;
  // Binds the save record and starts listening for what starts the tutorial.
  virtual void Init() = 0;
  virtual void StartTutorial() = 0;
  // Marks it finished (once).
  virtual void FinishTutorial() = 0;
  // Stops listening; Init may run again later.
  virtual void Unload() = 0;
};

class TutorialController final : public Kiln::Component {
 public:
  // The overlay the tutorials show through (set by the scene builder).
  Kiln::ObjectPtr<TutorialOverlay> tutorialOverlay;

  // Keeps the component, clears the skip flag and sets up the overlay. After the power-up and level
  // controllers.
  void Init();
  void OnDestroy() override;

  // Adds a tutorial at the end of the list (a second registration of the same one is ignored).
  static void RegisterTutorial(ITutorial* tutorial);
  static void RemoveTutorial(ITutorial* tutorial);
  // The registered tutorial with that id, initialised on the way when it is not yet; nullptr when none.
  static ITutorial* GetTutorial(TutorialID id);
  // Initialises a tutorial when it is not yet.
  static void ActivateTutorial(ITutorial* tutorial);
  // The registered tutorials in registration order.
  static const std::vector<ITutorial*>& Tutorials() { return tutorials; }
  // The component, or nullptr.
  static TutorialController* Instance() { return instance; }
  // The overlay of the scene, or nullptr.
  static TutorialOverlay* Overlay();
  // A developer switch that leaves every tutorial out; never set in a build.
  static bool SkipTutorial() { return skipTutorial; }

  static void UnloadStatic();

 private:
  static TutorialController* instance;
  static std::vector<ITutorial*> tutorials;
  static bool skipTutorial;
};

}  // namespace Brindle
