/*
 * Turns the tutorials JSON into checked settings and fills the highlight colour into message
 * texts. TryLoadShipped reads the file and hands it to TryParse, which passes each list item to
 * ReadEntry; there the type picks a row of a fixed table, and that row decides the id, the
 * power-up and the fields allowed. Faults in the file as a whole go to error and stop the read,
 * while faults in one entry go to problems and cost only that entry.
 */
#include "UI/Tutorials/TutorialDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Base/MiniJson.h"
#include "Base/OneLine.h"
#include "Engine/Application.h"
#include "Engine/Log.h"
#include "Game/BoardAssets.h"

namespace Brindle {

namespace {

using Velmora::Sdk::JsonValue;

// What a type name fixes. powerUp means something only when teachesPowerUp is true; the first
// level's row carries a filler value there.
struct KindInfo {
  const char* type;
  TutorialID id;
  bool teachesPowerUp;
  PUType powerUp;
  bool hasSecondMessage;
};

constexpr KindInfo Kinds[] = {
    {"FirstLevelTutorial", TutorialID::FirstLevel, false, PUType::DestroyPlank, true},
    {"PURemovePlankTutorial", TutorialID::PURemovePlank, true, PUType::DestroyPlank, true},
    {"PUExtraHoleTutorial", TutorialID::PUExtraHole, true, PUType::AddExtraHole, true},
    {"PURemoveScrewTutorial", TutorialID::PURemoveScrew, true, PUType::RemoveScrew, true},
    {"PUTimerTutorial", TutorialID::PUTimer, true, PUType::Timer, false},
};

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// for the whole run.
const KindInfo* FindKind(const std::string& type) {
  for (const KindInfo& kind : Kinds) {
    if (type == kind.type) return &kind;
  }
  return nullptr;
}

// One entry's reader: the first problem is the entry's line.
struct Entry {
  const JsonValue& object;
  std::string where;
  std::string problem;

  // Keeps the first problem and ignores later ones, so an entry yields a single line. It always
  // returns false, which lets the readers report and return in one statement.
  bool Fail(const std::string& field, const std::string& what) {
    if (problem.empty()) problem = where + "." + field + ": " + what;
    return false;
  }
  bool Text(const char* field, std::string& out, bool required) {
    const JsonValue* v = object.Find(field);
    // A missing optional text counts as success and leaves out as it was; a text that is present
    // must still be a non-empty string.
    if (v == nullptr) return !required || Fail(field, "missing");
    if (!v->IsString()) return Fail(field, "expected a text");
    if (v->StringValue().empty()) return Fail(field, "must not be empty");
    out = v->StringValue();
    return true;
  }
  bool Number(const char* field, float& out, bool positive) {
    const JsonValue* v = object.Find(field);
    // A missing number is fine: out keeps the default from TutorialSettings.
    if (v == nullptr) return true;
    double value = 0;
    if (v->IsInt()) value = static_cast<double>(v->IntValue());
    else if (v->IsFloat()) value = v->FloatValue();
    else return Fail(field, "expected a number");
    // Written as a negated comparison so that NaN, which fails every comparison, is refused as
    // well. The range is tested before the sign: -2000 reports the range, while -5 for a positive
    // field reports that it must be above 0.
    if (!(std::fabs(value) <= 1000.0)) return Fail(field, "must lie between -1000 and 1000");
    if (positive && !(value > 0)) return Fail(field, "must be above 0");
    out = static_cast<float>(value);
    return true;
  }
};

// On false, out may be partly filled and must be thrown away, as TryParse does.
bool ReadEntry(const JsonValue& item, const std::string& where, TutorialSettings& out, std::string& problem) {
  Entry e{item, where, ""};
  if (!item.IsObject()) {
    problem = where + ": expected an object";
    return false;
  }
  const JsonValue* type = item.Find("type");
  if (type == nullptr) {
    e.Fail("type", "missing");
  } else if (!type->IsString()) {
    e.Fail("type", "expected a text");
  }
  const KindInfo* kind = type != nullptr && type->IsString() ? FindKind(type->StringValue()) : nullptr;
  if (type != nullptr && type->IsString() && kind == nullptr) {
    e.Fail("type", "unknown tutorial \"" + Velmora::Sdk::OneLine(type->StringValue()) +
                       "\" (expected FirstLevelTutorial, PURemovePlankTutorial, PUExtraHoleTutorial, "
                       "PURemoveScrewTutorial or PUTimerTutorial)");
  }
  // Without a known kind there is no list of allowed fields to check against, so the entry ends
  // here with its type problem.
  if (kind == nullptr) {
    problem = e.problem;
    return false;
  }
  out.type = kind->type;
  out.id = kind->id;
  out.teachesPowerUp = kind->teachesPowerUp;
  out.powerUp = kind->powerUp;

  // Only the fields the class reads: a misspelt name would otherwise be dropped without a word.
  std::vector<std::string> known{"type", "firstMessage", "fontSize"};
  // The list depends on the kind: secondMessage is refused in a PUTimerTutorial entry, and
  // handAboveButton in a FirstLevelTutorial entry.
  if (kind->hasSecondMessage) known.push_back("secondMessage");
  if (kind->id == TutorialID::FirstLevel) {
    known.insert(known.end(), {"firstMessageBelow", "secondMessageAbove"});
  } else {
    known.insert(known.end(), {"messageAboveButton", "handAboveButton"});
    if (kind->hasSecondMessage) known.push_back("secondMessageHeight");
  }
  for (const auto& [name, value] : item.Members()) {
    (void)value;
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      e.Fail(Velmora::Sdk::OneLine(name), std::string("not a field of ") + kind->type);
      break;
    }
  }
  // The results are not tested one by one because Fail collects the problem. All numbers are read
  // whatever the kind: a field that does not belong to it has already failed the name check above.
  e.Text("firstMessage", out.firstMessage, true);
  if (kind->hasSecondMessage) e.Text("secondMessage", out.secondMessage, true);
  e.Number("fontSize", out.fontSize, true);
  e.Number("firstMessageBelow", out.firstMessageBelow, false);
  e.Number("secondMessageAbove", out.secondMessageAbove, false);
  e.Number("messageAboveButton", out.messageAboveButton, false);
  e.Number("secondMessageHeight", out.secondMessageHeight, false);
  e.Number("handAboveButton", out.handAboveButton, false);
  // Number allows up to 1000, so a font size of 500 passes there and is refused here.
  if (out.fontSize > 400.0f) e.Fail("fontSize", "must be 400 or less");
  problem = e.problem;
  return problem.empty();
}

// v must not be null. A string is read as hex; a list needs three or four channels.
bool ReadColor(const JsonValue* v, Kiln::Color& out) {
  if (v->IsString()) return Kiln::Color::TryParseHex(v->StringValue(), out);
  if (!v->IsArray() || v->Items().size() < 3 || v->Items().size() > 4) return false;
  // Alpha starts at 1, so [1, 0.5, 0] gives an opaque colour.
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < v->Items().size(); ++i) {
    const JsonValue& item = v->Items()[i];
    // An item that is not a number becomes -1, which the range check below refuses.
    const double value = item.IsInt() ? static_cast<double>(item.IntValue()) : item.IsFloat() ? item.FloatValue() : -1.0;
    if (!(value >= 0.0 && value <= 1.0)) return false;
    c[i] = static_cast<float>(value);
  }
  out = Kiln::Color{c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace

bool TutorialDatabase::TryParse(const std::string& json, TutorialDatabase& out, std::vector<std::string>& problems,
                                std::string& error) {
  JsonValue root;
  if (!Velmora::Sdk::MiniJson::TryParse(std::string_view(json), root, error)) return false;
  if (!root.IsObject()) {
    error = "expected an object at the top";
    return false;
  }
  // Everything is gathered in a local database and moved to out at the very end, so a failed parse
  // leaves the caller's object unchanged.
  TutorialDatabase read;
  if (const JsonValue* color = root.Find("highlightColor")) {
    if (!ReadColor(color, read.highlightColor)) {
      error = "highlightColor: expected \"#RRGGBB\" or [r, g, b, a] with channels from 0 to 1";
      return false;
    }
  }
  const JsonValue* list = root.Find("tutorials");
  if (list == nullptr || !list->IsArray()) {
    error = "tutorials: expected a list";
    return false;
  }
  for (size_t i = 0; i < list->Items().size(); ++i) {
    const std::string where = "tutorials[" + std::to_string(i) + "]";
    TutorialSettings settings;
    std::string problem;
    if (!ReadEntry(list->Items()[i], where, settings, problem)) {
      problems.push_back(problem);
      continue;
    }
    // Only accepted entries are in read, so a broken first entry does not block a later correct
    // one of the same type.
    if (read.Find(settings.id) != nullptr) {
      problems.push_back(where + ".type: a second " + settings.type + " (the first one is kept)");
      continue;
    }
    read.tutorials.push_back(std::move(settings));
  }
  out = std::move(read);
  return true;
}

// Refused entries are logged and the result is still true; false means the file could not be read
// or parsed as a whole.
bool TutorialDatabase::TryLoadShipped(TutorialDatabase& out, std::string& error) {
  const std::string path = Kiln::Application::AssetsPath() + "/" + AssetFileName;
  std::string json;
  if (!Velmora::BoardAssets::TryReadFile(path, json, error)) return false;
  std::vector<std::string> problems;
  if (!TryParse(json, out, problems, error)) {
    error = std::string(AssetFileName) + ": " + error;
    return false;
  }
  for (const std::string& problem : problems) {
    Kiln::Log::Error("[Tutorials]: " + std::string(AssetFileName) + ": " + problem + "; the game goes on without that tutorial");
  }
  return true;
}

// The pointer leads into the tutorials vector, so it must not be kept across a change to that
// vector.
const TutorialSettings* TutorialDatabase::Find(TutorialID id) const {
  for (const TutorialSettings& settings : tutorials) {
    if (settings.id == id) return &settings;
  }
  return nullptr;
}

std::string TutorialDatabase::Format(const std::string& message) const {
  char hex[16];
  // A hash sign and four two-digit channels make 9 characters, which with the terminator take 10
  // of the 16 bytes.
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X%02X", highlightColor.R8(), highlightColor.G8(), highlightColor.B8(),
                highlightColor.A8());
  std::string text = message;
  // Each three-character mark becomes 9 characters, so the search goes on at + 9, just past the
  // inserted colour. In "<color={0}>" the mark is at 7 and the next search starts at 16.
  for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + 9)) text.replace(at, 3, hex);
  return text;
}

}  // namespace Brindle
