#pragma once
// The authored power-ups in bar order, read from "progression/powerups.json":
//   {"powerUps":[{"type":"DestroyPlank","behaviorPrefab":"PUDestroyPlankBehavior","icon":"pu_destroy_plank",
//                 "defaultAmount":1,"requiredLevel":2,"price":150,"purchaseAmount":3,
//                 "description":"…","backgroundColor":[1,1,1,1],"timeFreezeDuration":10}, …]}
// Each type's entry is made as its own settings subclass. Behaviour templates are code: the board's
// power-up behaviours register theirs by name (RegisterBehaviorTemplate) and the controller instantiates
// the one an entry names. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Prefab.h"
#include "Progression/PUSettings.h"
#include "Base/MiniJson.h"

namespace Brindle {

class PUDatabase {
 public:
  // File name of the shipped database inside the progression assets.
  static constexpr const char* AssetFileName = "powerups.json";

  // The power-ups; the order is the bar's.
  std::vector<std::shared_ptr<PUSettings>> powerUps;
  const std::vector<std::shared_ptr<PUSettings>>& PowerUps() const { return powerUps; }
  // One line per entry left out at load, naming the entry and its bad field ("powerUps[2].price must be
  // positive"); the game goes on without those power-ups.
  std::vector<std::string> refusedEntries;

  // Reads a database from its JSON form. An entry is kept when its type is known and not seen before, its
  // price, purchase amount and freeze duration are positive and its default amount and required level are
  // not negative; any other entry is left out and named in refusedEntries. False with a readable reason
  // (nothing half-read) only when the file has no "powerUps" array.
  static bool TryParse(const Velmora::Sdk::JsonValue& root, PUDatabase& database, std::string& error);
  // Reads the shipped database file.
  static bool TryLoadShipped(PUDatabase& database, std::string& error);

  // Makes a template findable by name (a later registration replaces an earlier one).
  static void RegisterBehaviorTemplate(const std::string& name, Kiln::Prefab prefab);
  // The template registered under name, or an empty one.
  static Kiln::Prefab FindBehaviorTemplate(const std::string& name);
  // Forgets every registered template (tests, in-process restart).
  static void ClearBehaviorTemplates();
};

}  // namespace Brindle
