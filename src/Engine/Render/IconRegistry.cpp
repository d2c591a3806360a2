/*
 * Finds icons by name and draws them through functions kept in one shared table. Has and Draw use
 * the same lookup, which prefers a registered drawer to the built-in coin.
 */
#include "Engine/Render/IconRegistry.h"

#include <map>

#include "Engine/Render/Renderer.h"

namespace Kiln {
namespace {

// The coin: a gold disc with a darker rim and a light inner mark, so it reads at small sizes.
void DrawCoin(Renderer& renderer, const RectF& box, const Color& tint) {
  // The smaller side sets the radius, so the coin stays round and centred: a 20 by 10 box gives
  // radius 5. Only the tint's alpha is used.
  float r = std::min(box.w, box.h) * 0.5f;
  PointF c{box.x + box.w * 0.5f, box.y + box.h * 0.5f};
  float alpha = tint.a;
  renderer.FillCircle(c, r, Color{0.78f, 0.52f, 0.05f, alpha});
  renderer.FillCircle(c, r * 0.8f, Color{1.0f, 0.80f, 0.16f, alpha});
  renderer.FillRoundedRect(RectF{c.x - r * 0.14f, c.y - r * 0.45f, r * 0.28f, r * 0.9f}, r * 0.14f,
                           Color{1.0f, 0.93f, 0.55f, alpha});
}

// The transparent comparison std::less<> lets Find search by string_view without building a
// string.
std::map<std::string, IconRegistry::Drawer, std::less<>>& Drawers() {
  static std::map<std::string, IconRegistry::Drawer, std::less<>> drawers;
  return drawers;
}

// The coin is not in the table, so unregistering an override of that name brings it back.
const IconRegistry::Drawer* Find(std::string_view name) {
  auto& drawers = Drawers();
  auto it = drawers.find(name);
  if (it != drawers.end()) return &it->second;
  if (name == "coin") {
    static const IconRegistry::Drawer coin = DrawCoin;
    return &coin;
  }
  return nullptr;
}

}  // namespace

void IconRegistry::Register(const std::string& name, Drawer drawer) { Drawers()[name] = std::move(drawer); }

void IconRegistry::Unregister(const std::string& name) { Drawers().erase(name); }

bool IconRegistry::Has(std::string_view name) { return Find(name) != nullptr; }

bool IconRegistry::Draw(std::string_view name, Renderer& renderer, const RectF& box, const Color& tint) {
  const Drawer* drawer = Find(name);
  // Calling an empty std::function would throw, so such an entry draws nothing.
  if (drawer == nullptr || !*drawer) return false;
  (*drawer)(renderer, box, tint);
  return true;
}

}  // namespace Kiln
