#pragma once
// The authored tutorials (game/tutorials.json): the highlight colour of their messages and, per tutorial, the
// class that plays it, its messages and where they go. The file is checked entry by entry: an entry with a
// missing or unknown type or a bad field is left out with one line naming the field
// ("tutorials[2].fontSize: must be above 0"), and the others are kept, so one broken entry costs only its
// own tutorial. A file that is not JSON, or has no tutorial list, gives no tutorials at all. Main thread only.

#include <string>
#include <vector>

#include "Engine/Render/RenderTypes.h"
#include "Game/TutorialController.h"
#include "Progression/PUType.h"

namespace Brindle {

// One authored tutorial. Distances and heights are world units of the board.
struct TutorialSettings {
  // The class that plays it: "FirstLevelTutorial", "PURemovePlankTutorial", "PUExtraHoleTutorial",
  // "PURemoveScrewTutorial" or "PUTimerTutorial". The class fixes the id and the power-up.
  std::string type;
  TutorialID id = TutorialID::None;
  // The power-up it teaches (power-up tutorials).
  PUType powerUp = PUType::DestroyPlank;
  bool teachesPowerUp = false;
  // Messages as rich text; {0} becomes the highlight colour. The timer tutorial has no second message.
  std::string firstMessage;
  std::string secondMessage;
  // Font size of the messages, canvas units.
  float fontSize = 52.0f;
  // First level: the first message this far below the screw's hole, the second this far above the target hole.
  float firstMessageBelow = 2.8f;
  float secondMessageAbove = 2.4f;
  // Power-ups: the first message this far above the button's centre, the second at this height of the board
  // (kept off the board), the hand's fingertip this far above the button's top edge.
  float messageAboveButton = 6.0f;
  float secondMessageHeight = 5.2f;
  float handAboveButton = 0.0f;
};

class TutorialDatabase {
 public:
  static constexpr const char* AssetFileName = "game/tutorials.json";

  // The colour {0} stands for in the messages.
  Kiln::Color highlightColor{1.0f, 0.0f, 0.0f, 1.0f};
  std::vector<TutorialSettings> tutorials;

  // Reads a tutorials file. False with a one-line reason when the file as a whole cannot be read; otherwise
  // true, with every refused entry's line in problems.
  static bool TryParse(const std::string& json, TutorialDatabase& out, std::vector<std::string>& problems,
                       std::string& error);
  // Reads the shipped file from the assets folder, logging each refused entry.
  static bool TryLoadShipped(TutorialDatabase& out, std::string& error);

  // The settings of a tutorial, or nullptr.
  const TutorialSettings* Find(TutorialID id) const;
  // A message with {0} replaced by the highlight colour as "#RRGGBBAA".
  std::string Format(const std::string& message) const;
};

}  // namespace Brindle
