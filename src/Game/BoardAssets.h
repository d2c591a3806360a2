#pragma once
// Reads the authored board content from JSON files: the game settings, the board skin (with the object
// templates it describes: plank shapes and colliders, holes, screw, board) and the level catalogue.
// Every reader checks the whole file before anything is handed out; a bad file gives a one-line reason
// naming the file and the place. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Game/GameData.h"
#include "Game/LevelDatabase.h"
#include "Game/PlanksSkinData.h"

namespace Velmora {

class BoardAssets {
 public:
  // Reads the settings; fields the file leaves out keep their defaults. The skin is not read here.
  static bool TryParseGameData(const std::string& json, GameData& out, std::string& error);
  // Reads a skin and builds its templates.
  static bool TryParseSkin(const std::string& json, std::shared_ptr<PlanksSkinData>& out, std::string& error);
  // Reads a level catalogue (at least one level, each with at least one stage). error is the first problem;
  // problems, when given, receives every problem found ("levels[3].stages[0].planksData[2].plankType: ...").
  static bool TryParseLevels(const std::string& json, LevelDatabase& out, std::string& error,
                             std::vector<std::string>* problems = nullptr);
  // The catalogue as a levels file ({"levels": [...]}) that TryParseLevels reads back to the same levels.
  static std::string LevelsToJson(const std::vector<LevelData>& levels);
  // Refuses a catalogue that uses a plank type the skin has no template for: such a plank would be left out
  // of its stage. The reason names the first such plank.
  static bool TryCheckAgainstSkin(const LevelDatabase& levels, const PlanksSkinData& skin, std::string& error);
  // Reads one level file holding {"stages": [...]} or a catalogue {"levels": [...]}.
  static bool TryLoadLevelsFile(const std::string& path, LevelDatabase& out, std::string& error);
  // Reads a file's text; false with a reason.
  static bool TryReadFile(const std::string& path, std::string& text, std::string& error);
  // Loads the shipped settings with their skin from the assets folder (game/game_settings.json,
  // game/board_skin.json) into the game controller's settings.
  static bool TryLoadShippedSettings(const std::string& assetsRoot, std::shared_ptr<GameData>& out,
                                     std::string& error);
};

}  // namespace Velmora
