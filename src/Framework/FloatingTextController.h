#pragma once
// The floating-text player: texts that rise and fade in the world (gains, hints over the board), drawn by
// pooled text renderers under the controller's object. Styles may be registered by name; an unknown name
// uses the default style. One component on the game scene's root object. Main thread only.

#include <string>

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Framework/FloatingTextStyle.h"

namespace Brindle {

class FloatingTextBehavior;

class FloatingTextController final : public Kiln::Component {
 public:
  // Prepares the pool (called by the game controller at start-up; also done on first use).
  void Init();
  void Awake() override;
  void OnDestroy() override;

  // The controller in the scene, or nullptr.
  static FloatingTextController* Instance();
  // Registers (or replaces) a named style.
  static void RegisterStyle(const std::string& name, const FloatingTextStyle& style);
  // Shows text rising from world position in the default style. nullptr without a controller (logged).
  static FloatingTextBehavior* SpawnFloatingText(const std::string& text, Kiln::Vector3 position);
  // Shows text in the style registered as styleName (the default style when unknown).
  static FloatingTextBehavior* SpawnFloatingText(const std::string& styleName, const std::string& text,
                                                 Kiln::Vector3 position);
  // Shows text in the given style.
  static FloatingTextBehavior* SpawnFloatingText(const std::string& text, Kiln::Vector3 position,
                                                 const FloatingTextStyle& style);
  // Texts rising now.
  static size_t ActiveCount();
  // Text objects made so far and still alive (in use or pooled).
  static size_t PooledCount();
  // Forgets the registered styles (in-process restart, tests).
  static void UnloadStatic();
};

}  // namespace Brindle
