/*
 * Turns a JSON layout text into in-memory tables of elements, colours and plain numbers, and
 * answers lookups from them by key. A parse fills a separate set of tables and swaps it in only
 * after the whole text has passed its checks, so a rejected text leaves the earlier layout in use.
 * Element lookups go through one private search that warns about absent keys, while colour and
 * number lookups fall back silently. All of this state sits in one function-local object, which
 * the session reset empties.
 */
#include "UI/Screens/UILayout.h"
#include "Engine/StaticReset.h"

#include "Base/MiniJson.h"
#include "Engine/Application.h"
#include "Engine/Log.h"
#include "Framework/UI/RectTransform.h"
#include "Game/BoardAssets.h"

namespace Velmora {

namespace {

struct LayoutState {
  std::map<std::string, UIElementLayout> elements;
  std::map<std::string, Kiln::Color> colors;
  std::map<std::string, float> values;
  // Keys already warned about, so a screen that asks again for the same absent element does not
  // flood the log.
  std::set<std::string> reportedMissing;
};

LayoutState& State() {
  static LayoutState state;
  return state;
}

bool IsNumber(const Sdk::JsonValue& value) { return value.IsInt() || value.IsFloat(); }

double Number(const Sdk::JsonValue& value) {
  return value.IsInt() ? static_cast<double>(value.IntValue()) : value.FloatValue();
}

// Accepts exactly two numbers, integer or float; on failure out is left untouched.
bool ReadPair(const Sdk::JsonValue& value, Kiln::Vector2& out) {
  if (!value.IsArray() || value.Items().size() != 2 || !IsNumber(value.Items()[0]) || !IsNumber(value.Items()[1])) {
    return false;
  }
  out = {static_cast<float>(Number(value.Items()[0])), static_cast<float>(Number(value.Items()[1]))};
  return true;
}

}  // namespace

bool UILayout::TryParse(const std::string& json, std::string& error) {
  Sdk::JsonValue root;
  if (!Sdk::MiniJson::TryParse(json, root, error)) return false;
  if (!root.IsObject()) {
    error = "the layout must be a JSON object";
    return false;
  }
  // Everything below writes here and not to State(), so an early return discards the half-read
  // layout.
  LayoutState parsed;
  if (const Sdk::JsonValue* colors = root.Find("colors")) {
    if (!colors->IsObject()) {
      error = "colors must be an object";
      return false;
    }
    for (const auto& [name, value] : colors->Members()) {
      const size_t n = value.IsArray() ? value.Items().size() : 0;
      bool ok = n == 3 || n == 4;
      // Alpha starts at 255, so a three-channel colour is opaque: [255, 51, 0] becomes 1.0, 0.2,
      // 0.0, 1.0 after the division.
      float c[4] = {0, 0, 0, 255};
      for (size_t i = 0; ok && i < n; ++i) {
        const Sdk::JsonValue& channel = value.Items()[i];
        ok = IsNumber(channel) && Number(channel) >= 0 && Number(channel) <= 255;
        if (ok) c[i] = static_cast<float>(Number(channel));
      }
      if (!ok) {
        error = "colors." + name + " must be [r, g, b] or [r, g, b, a] with values 0-255";
        return false;
      }
      parsed.colors[name] = Kiln::Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
    }
  }
  if (const Sdk::JsonValue* values = root.Find("values")) {
    for (const auto& [name, value] : values->Members()) {
      if (!IsNumber(value)) {
        error = "values." + name + " must be a number";
        return false;
      }
      parsed.values[name] = static_cast<float>(Number(value));
    }
  }
  // Elements are read after the colours, wherever they stand in the text, because an element's
  // colour name is checked against parsed.colors. Unlike the other two tables, this one is
  // required.
  const Sdk::JsonValue* elements = root.Find("elements");
  if (elements == nullptr || !elements->IsObject()) {
    error = "elements must be an object";
    return false;
  }
  for (const auto& [key, value] : elements->Members()) {
    if (!value.IsObject()) {
      error = "elements." + key + " must be an object";
      return false;
    }
    UIElementLayout element;
    for (const auto& [field, v] : value.Members()) {
      Kiln::Vector2 pair;
      const std::string where = "elements." + key + "." + field;
      if (field == "anchor" || field == "anchorMin" || field == "anchorMax" || field == "pivot" || field == "pos" ||
          field == "size") {
        if (!ReadPair(v, pair)) {
          error = where + " must be a pair of numbers";
          return false;
        }
        // anchor is shorthand that sets both corners. If an element also has anchorMin or
        // anchorMax, whichever field comes later in Members() wins for that corner.
        if (field == "anchor") {
          element.anchorMin = pair;
          element.anchorMax = pair;
        } else if (field == "anchorMin") {
          element.anchorMin = pair;
        } else if (field == "anchorMax") {
          element.anchorMax = pair;
        } else if (field == "pivot") {
          element.pivot = pair;
        } else if (field == "pos") {
          element.position = pair;
        } else {
          element.size = pair;
        }
      } else if (field == "font") {
        if (!IsNumber(v) || Number(v) < 1 || Number(v) > 400) {
          error = where + " must be a number from 1 to 400";
          return false;
        }
        element.fontSize = static_cast<float>(Number(v));
      } else if (field == "color") {
        if (!v.IsString() || parsed.colors.count(v.StringValue()) == 0) {
          error = where + " must name a colour of the colors table";
          return false;
        }
        element.color = v.StringValue();
      } else {
        // An unknown field rejects the whole layout, so a misspelt name is reported instead of
        // being ignored. A new field needs a branch here as well as a member in UIElementLayout.
        error = where + " is not a layout field";
        return false;
      }
    }
    parsed.elements[key] = element;
  }
  // Also replaces reportedMissing with an empty set, so keys absent from the new layout are warned
  // about afresh. Pointers obtained from Find before this point must not be used after it.
  State() = std::move(parsed);
  return true;
}

bool UILayout::LoadShipped() {
  const std::string path = Kiln::Application::AssetsPath() + "/" + AssetFileName;
  std::string text, error;
  if (!BoardAssets::TryReadFile(path, text, error) || !TryParse(text, error)) {
    // Adds the path only when the message lacks it, so a parse error reads as path, then reason,
    // and a read error that already names the file does not repeat it.
    if (error.find(path) == std::string::npos) error = path + ": " + error;
    Kiln::Log::Error("[UI]: layout cannot be loaded, screens keep their built-in placement: " + error);
    return false;
  }
  return true;
}

// The result points into the live table and lasts only until the next successful parse or unload,
// so callers use it at once and do not keep it.
const UIElementLayout* UILayout::Find(const std::string& key) {
  if (key.empty()) return nullptr;
  LayoutState& state = State();
  auto it = state.elements.find(key);
  if (it != state.elements.end()) return &it->second;
  // With no elements loaded there is no warning, since every key would be absent. Otherwise insert
  // reports true only for a new key: three requests for one absent key log one line.
  if (!state.elements.empty() && state.reportedMissing.insert(key).second) {
    Kiln::Log::Warning("[UI]: the layout has no element \"" + key + "\"");
  }
  return nullptr;
}

// Only fields present in the layout are applied; an element with just pos moves the rectangle and
// leaves its anchors, pivot and size as the builder set them.
void UILayout::Place(Brindle::RectTransform& rect, const std::string& key) {
  const UIElementLayout* element = Find(key);
  if (element == nullptr) return;
  if (element->anchorMin) rect.SetAnchorMin(*element->anchorMin);
  if (element->anchorMax) rect.SetAnchorMax(*element->anchorMax);
  if (element->pivot) rect.SetPivot(*element->pivot);
  if (element->position) rect.SetAnchoredPosition(*element->position);
  if (element->size) rect.SetSizeDelta(*element->size);
}

// A size from the layout is within 1 to 400, as parsing enforces; the fallback is returned
// unchecked.
float UILayout::Font(const std::string& key, float fallback) {
  const UIElementLayout* element = Find(key);
  return element != nullptr && element->fontSize ? *element->fontSize : fallback;
}

std::string UILayout::ColorName(const std::string& key) {
  const UIElementLayout* element = Find(key);
  return element != nullptr ? element->color : std::string();
}

Kiln::Color UILayout::Color(const std::string& name) {
  const auto& colors = State().colors;
  auto it = colors.find(name);
  return it != colors.end() ? it->second : Kiln::Color{1, 1, 1, 1};
}

Kiln::Vector2 UILayout::Size(const std::string& key, Kiln::Vector2 fallback) {
  const UIElementLayout* element = Find(key);
  return element != nullptr && element->size ? *element->size : fallback;
}

float UILayout::Value(const std::string& key, float fallback) {
  const auto& values = State().values;
  auto it = values.find(key);
  return it != values.end() ? it->second : fallback;
}

// Tests for a key without the warning that Find would log, so it suits optional elements.
bool UILayout::Has(const std::string& key) { return State().elements.count(key) != 0; }

void UILayout::UnloadStatic() { State() = LayoutState(); }

// The reset text reports the size of each table in LayoutState. A table added there is cleared by
// UnloadStatic without further work, but must be added to this text by hand.
KILN_STATIC_RESET("UILayout", Kiln::ResetScope::Session, &UILayout::UnloadStatic,
                  [] { return Kiln::ResetStateText(State().elements.size(), State().colors.size(), State().values.size(), State().reportedMissing.size()); })

}  // namespace Velmora
