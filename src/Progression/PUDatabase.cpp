/*
 * Turns the authored JSON list into typed settings objects and keeps, beside it, a map from
 * template names to behaviour prefabs. TryParse walks the list and hands each element to
 * ReadEntry, which reads the type first because the type decides which settings subclass is made,
 * then fills the fields and checks their ranges. The outcome is gathered in a local database and
 * moved to the caller's at the end. The template map is shared by the whole process and belongs to
 * no single database.
 */
#include "Progression/PUDatabase.h"

#include <set>
#include <utility>

#include "Progression/PUDestroyPlankSettings.h"
#include "Progression/PUExtraHoleSettings.h"
#include "Progression/PURemoveScrewSettings.h"
#include "Progression/PUTimerSettings.h"
#include "Progression/ProgressionAssets.h"
#include "Base/JsonX.h"
#include "Engine/StaticReset.h"

namespace Brindle {

using Velmora::ProgressionAssets;
using Velmora::Sdk::JsonValue;

namespace {

// Being local to the function, the map is constructed on first use, so even a registration made
// during static initialisation finds it ready.
std::map<std::string, Kiln::Prefab>& Templates() {
  static std::map<std::string, Kiln::Prefab> templates;
  return templates;
}

// A value outside the four cases gives nullptr, which ReadEntry does not test for: it relies on
// TryParsePUType yielding only these four. A new type therefore needs a case here as well as in
// PUType.cpp.
std::shared_ptr<PUSettings> MakeSettings(PUType type) {
  switch (type) {
    case PUType::DestroyPlank: return std::make_shared<PUDestroyPlankSettings>();
    case PUType::AddExtraHole: return std::make_shared<PUExtraHoleSettings>();
    case PUType::RemoveScrew: return std::make_shared<PURemoveScrewSettings>();
    case PUType::Timer: return std::make_shared<PUTimerSettings>();
  }
  return nullptr;
}

bool ReadColor(const JsonValue& node, const std::string& where, Kiln::Color& color, std::string& error) {
  const JsonValue* value = node.Find("backgroundColor");
  if (value == nullptr || value->IsNull()) return true;
  // Alpha starts at 1, so [0.2, 0.4, 0.6] becomes an opaque colour. The size check below also
  // keeps the loop's index inside these four slots.
  float parts[4] = {1, 1, 1, 1};
  if (!value->IsArray() || value->Items().size() < 3 || value->Items().size() > 4) {
    error = where + ".backgroundColor must be [r, g, b] or [r, g, b, a]";
    return false;
  }
  for (size_t i = 0; i < value->Items().size(); ++i) {
    const JsonValue& part = value->Items()[i];
    if (!part.IsInt() && !part.IsFloat()) {
      error = where + ".backgroundColor must hold numbers";
      return false;
    }
    parts[i] = static_cast<float>(part.IsInt() ? static_cast<double>(part.IntValue()) : part.FloatValue());
  }
  color = Kiln::Color{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

std::shared_ptr<PUSettings> ReadEntry(const JsonValue& node, size_t index, std::string& error) {
  std::string where = "powerUps[" + std::to_string(index) + "]";
  if (!node.IsObject()) {
    error = where + " is not an object";
    return nullptr;
  }
  PUType type{};
  const std::string* typeName = Velmora::Sdk::JsonX::GetString(&node, "type");
  if (typeName == nullptr || !TryParsePUType(*typeName, type)) {
    error = where + ".type is missing or unknown";
    return nullptr;
  }
  std::shared_ptr<PUSettings> settings = MakeSettings(type);
  settings->type = type;
  // Kept as text until the other fields are read; an entry without the member sends this default
  // through the same lookup as an authored name.
  std::string currency = "Coins";
  // The chain stops at the first failure, so the error names the first bad field in this order,
  // and the partly filled settings are dropped.
  bool ok = ProgressionAssets::ReadString(node, "icon", settings->icon, where, error) &&
            ProgressionAssets::ReadString(node, "behaviorPrefab", settings->behaviorPrefabName, where, error) &&
            ProgressionAssets::ReadInt(node, "defaultAmount", settings->defaultAmount, where, error) &&
            ProgressionAssets::ReadString(node, "description", settings->description, where, error) &&
            ProgressionAssets::ReadInt(node, "requiredLevel", settings->requiredLevel, where, error) &&
            ProgressionAssets::ReadBool(node, "visualiseActiveState", settings->visualiseActiveState, where, error) &&
            ReadColor(node, where, settings->backgroundColor, error) &&
            ProgressionAssets::ReadString(node, "currencyType", currency, where, error) &&
            ProgressionAssets::ReadInt(node, "price", settings->price, where, error) &&
            ProgressionAssets::ReadInt(node, "purchaseAmount", settings->purchaseAmount, where, error) &&
            ProgressionAssets::ReadString(node, "floatingMessage", settings->floatingMessage, where, error);
  if (ok) {
    if (const JsonValue* clip = node.Find("customAudioClip"); clip != nullptr && !clip->IsNull()) {
      ok = clip->IsObject() &&
           ProgressionAssets::ReadBool(*clip, "enabled", settings->customAudioClip.enabled, where + ".customAudioClip", error) &&
           ProgressionAssets::ReadString(*clip, "value", settings->customAudioClip.value, where + ".customAudioClip", error);
      // The readers above are skipped for a non-object, so the reason has to be set here.
      if (!clip->IsObject()) error = where + ".customAudioClip must be an object";
    }
  }
  if (ok) {
    // Only the timer's settings have this field; in an entry of another type the member is not
    // looked at.
    if (auto* timer = dynamic_cast<PUTimerSettings*>(settings.get())) {
      ok = ProgressionAssets::ReadFloat(node, "timeFreezeDuration", timer->timeFreezeDuration, where, error);
      // Written as a negated comparison so that NaN is refused along with 0 and negative values.
      // An absent member keeps the subclass's 10 seconds and passes.
      if (ok && !(timer->timeFreezeDuration > 0.0f)) {
        error = where + ".timeFreezeDuration must be positive";
        ok = false;
      }
    }
  }
  if (!ok) return nullptr;
  if (!Velmora::TryParseCurrencyType(currency, settings->currencyType)) {
    error = where + ".currencyType is unknown";
    return nullptr;
  }
  // These checks see the final values, defaults included, which makes both fields compulsory:
  // without "price" the field stays 0 and the entry at index 2 is refused with "powerUps[2].price
  // must be positive".
  const std::pair<const char*, int32_t> positive[] = {{"price", settings->price}, {"purchaseAmount", settings->purchaseAmount}};
  for (const auto& [field, value] : positive) {
    if (value <= 0) {
      error = where + "." + field + " must be positive";
      return nullptr;
    }
  }
  // Zero is valid for both. A defaultAmount of -1 would also be mistaken for the mark of a new
  // record in PUSave.
  const std::pair<const char*, int32_t> counts[] = {{"defaultAmount", settings->defaultAmount},
                                                    {"requiredLevel", settings->requiredLevel}};
  for (const auto& [field, value] : counts) {
    if (value < 0) {
      error = where + "." + field + " must not be negative";
      return nullptr;
    }
  }
  return settings;
}

}  // namespace

bool PUDatabase::TryParse(const JsonValue& root, PUDatabase& database, std::string& error) {
  const JsonValue* list = Velmora::Sdk::JsonX::AsArray(root.Find("powerUps"));
  if (list == nullptr) {
    error = "powerUps must be an array";
    return false;
  }
  PUDatabase parsed;
  std::set<PUType> seen;
  for (size_t i = 0; i < list->Items().size(); ++i) {
    std::string refusal;
    std::shared_ptr<PUSettings> settings = ReadEntry(list->Items()[i], i, refusal);
    // A type is claimed only by an entry that passed ReadEntry. With a broken Timer followed by a
    // good one, the good one is kept; with two good ones, the first wins.
    if (settings && !seen.insert(settings->type).second) {
      refusal = "powerUps[" + std::to_string(i) + "]: type " + PUTypeName(settings->type) + " appears twice";
      settings.reset();
    }
    if (!settings) {
      // One broken entry costs the game that power-up only.
      parsed.refusedEntries.push_back(std::move(refusal));
      continue;
    }
    parsed.powerUps.push_back(std::move(settings));
  }
  // Replaces the caller's refusedEntries together with its power-ups, so nothing from an earlier
  // load remains.
  database = std::move(parsed);
  return true;
}

bool PUDatabase::TryLoadShipped(PUDatabase& database, std::string& error) {
  return ProgressionAssets::TryLoadShipped(AssetFileName, database, error);
}

void PUDatabase::RegisterBehaviorTemplate(const std::string& name, Kiln::Prefab prefab) {
  Templates()[name] = std::move(prefab);
}

Kiln::Prefab PUDatabase::FindBehaviorTemplate(const std::string& name) {
  auto found = Templates().find(name);
  return found == Templates().end() ? Kiln::Prefab() : found->second;
}

void PUDatabase::ClearBehaviorTemplates() { Templates().clear(); }

// After this reset a lookup returns an empty prefab until the templates are registered again.
KILN_STATIC_RESET("PUDatabase templates", Kiln::ResetScope::Session, &PUDatabase::ClearBehaviorTemplates, [] { return Kiln::ResetStateText(Templates().size()); })

}  // namespace Brindle
