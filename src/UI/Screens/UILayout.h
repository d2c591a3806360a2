#pragma once
// The screens' layout as data: where each element sits (anchor, pivot, position, size in reference units of
// 1080 x 1920), its font size and its colour, read from ui/layout.json in the shipped assets. Screen builders
// ask by element key ("menu.play") and colour name ("green"); a key the file lacks is logged once and the
// element keeps what the builder gave it. Main thread only.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"

namespace Brindle {
class RectTransform;
}

namespace Velmora {

struct UIElementLayout {
  std::optional<Kiln::Vector2> anchorMin;
  std::optional<Kiln::Vector2> anchorMax;
  std::optional<Kiln::Vector2> pivot;
  std::optional<Kiln::Vector2> position;
  std::optional<Kiln::Vector2> size;
  std::optional<float> fontSize;
  std::string color;
};

class UILayout {
 public:
  static constexpr const char* AssetFileName = "ui/layout.json";

  // Reads the shipped layout; false (the built-in placements stay) with the reason logged.
  static bool LoadShipped();
  // Parses a layout text; false with a reason naming the element.
  static bool TryParse(const std::string& json, std::string& error);

  // Places a rectangle as the element key says.
  static void Place(Brindle::RectTransform& rect, const std::string& key);
  // The element's font size, or fallback.
  static float Font(const std::string& key, float fallback);
  // The element's colour name, or "".
  static std::string ColorName(const std::string& key);
  // A named colour (white when unknown).
  static Kiln::Color Color(const std::string& name);
  // The element's size, or fallback.
  static Kiln::Vector2 Size(const std::string& key, Kiln::Vector2 fallback);
  // A number of the "values" table, or fallback.
  static float Value(const std::string& key, float fallback);
  static bool Has(const std::string& key);
  static void UnloadStatic();

 private:
  static const UIElementLayout* Find(const std::string& key);
};

}  // namespace Velmora
