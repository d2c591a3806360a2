#pragma once
// Holds the game's tutorials and hands out the one asked for by id. The game controller asks it for the
// first-level tutorial at start-up; a tutorial that is missing or already finished leaves the start-up on its
// ordinary path (the main menu). One component on the game scene's root. Main thread only.

#include <memory>
#include <vector>

#include "Engine/Component.h"

namespace Velmora {

// Ids of the tutorials the game knows.
enum class TutorialID { FirstLevel = 1 };

class ITutorial {
 public:
  virtual ~ITutorial() = default;
  virtual TutorialID Id() const = 0;
  // True once the player has been through it (kept in the save).
  virtual bool IsFinished() const = 0;
  // Prepares the tutorial (once, when the controller initialises).
  virtual void Init() {}
  // Starts it; the level it teaches is loaded by the caller right after.
  virtual void StartTutorial() = 0;
};

class TutorialController final : public Kiln::Component {
 public:
  // Adds a tutorial (before Init).
  void Register(std::unique_ptr<ITutorial> tutorial);
  // Initialises every registered tutorial.
  void Init();
  // The tutorial with that id, or nullptr.
  ITutorial* GetTutorial(TutorialID id) const;
  size_t Count() const { return tutorials.size(); }

 private:
  std::vector<std::unique_ptr<ITutorial>> tutorials;
};

}  // namespace Velmora
