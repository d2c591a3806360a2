#pragma once
// Named icons that text can show inline with <sprite name=…> and that UI code can draw by name.
// An icon is a drawer: it fills the given square (pixels) through the renderer's drawing API.
// "coin" is built in. Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include "Engine/Render/RenderTypes.h"

namespace Kiln {

class Renderer;

class IconRegistry {
 public:
  // Draws one icon into box; tint is the colour of the text it sits in (drawers may ignore it).
  using Drawer = std::function<void(Renderer& renderer, const RectF& box, const Color& tint)>;

  // Adds or replaces the icon of that name.
  static void Register(const std::string& name, Drawer drawer);
  // Removes a registered icon (built-in icons come back on the next lookup).
  static void Unregister(const std::string& name);
  // True when an icon of that name can be drawn.
  static bool Has(std::string_view name);
  // Draws the named icon; false (and nothing drawn) when there is no such icon.
  static bool Draw(std::string_view name, Renderer& renderer, const RectF& box, const Color& tint);
};

}  // namespace Kiln
