/*
 * Spawns floating texts from one shared pool through static calls. The styles, the pool and the
 * current controller sit in one function-local state, so callers need no controller reference, but
 * a spawn works only after some controller's Awake. Each spawn makes sure the pool exists, takes
 * an item from it and activates that item.
 */
#include "Framework/FloatingTextController.h"

#include <map>
#include <memory>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Prefab.h"
#include "Engine/Render/TextRenderer.h"
#include "Framework/FloatingTextBehavior.h"
#include "Framework/ObjectPool.h"
#include "Engine/StaticReset.h"

namespace Brindle {
namespace {

// The styles outlive a change of controller, while the pool is tied to the controller whose
// transform it was given. The instance pointer is not owned and has to be cleared when that
// controller goes.
struct FloatingTextState {
  std::map<std::string, FloatingTextStyle> styles;
  std::unique_ptr<ObjectPool> pool;
  FloatingTextController* instance = nullptr;
};

FloatingTextState& State() {
  static FloatingTextState state;
  return state;
}

const Kiln::Prefab& TextPrefab() {
  static const Kiln::Prefab prefab("Floating Text", [](Kiln::GameObject& root) {
    root.AddComponent<Kiln::TextRenderer>();
    root.AddComponent<FloatingTextBehavior>();
  });
  return prefab;
}

}  // namespace

// The newest controller takes over. The old pool is dropped because it was built on the former
// controller's transform; the next Init makes one on this transform.
void FloatingTextController::Awake() {
  if (State().instance != nullptr && State().instance != this) State().pool.reset();
  State().instance = this;
}

void FloatingTextController::OnDestroy() {
  // A controller that was already replaced must not drop its successor's pool.
  if (State().instance != this) return;
  State().pool.reset();
  State().instance = nullptr;
}

void FloatingTextController::Init() {
  if (!State().pool) State().pool = std::make_unique<ObjectPool>(TextPrefab(), &GetTransform());
}

FloatingTextController* FloatingTextController::Instance() { return State().instance; }

void FloatingTextController::RegisterStyle(const std::string& name, const FloatingTextStyle& style) {
  State().styles[name] = style;
}

FloatingTextBehavior* FloatingTextController::SpawnFloatingText(const std::string& text, Kiln::Vector3 position) {
  return SpawnFloatingText(text, position, FloatingTextStyle{});
}

FloatingTextBehavior* FloatingTextController::SpawnFloatingText(const std::string& styleName, const std::string& text,
                                                                Kiln::Vector3 position) {
  auto found = State().styles.find(styleName);
  return SpawnFloatingText(text, position, found != State().styles.end() ? found->second : FloatingTextStyle{});
}

FloatingTextBehavior* FloatingTextController::SpawnFloatingText(const std::string& text, Kiln::Vector3 position,
                                                                const FloatingTextStyle& style) {
  FloatingTextState& s = State();
  if (s.instance == nullptr) {
    Kiln::Log::Error("[Floating Text]: no floating text controller in the scene; \"" + text + "\" not shown");
    return nullptr;
  }
  // Creates the pool on first use and does nothing once it exists.
  s.instance->Init();
  FloatingTextBehavior* item = s.pool->Get<FloatingTextBehavior>();
  if (item == nullptr) return nullptr;
  // A reused item may still hold the callback of its previous user. Callers set their own on the
  // returned item, since Activate never runs it.
  item->onFinished = nullptr;
  item->Activate(text, position, style);
  return item;
}

size_t FloatingTextController::ActiveCount() { return State().pool ? State().pool->ActiveCount() : 0; }

size_t FloatingTextController::PooledCount() { return State().pool ? State().pool->Count() : 0; }

// Also drops the pool and the controller slot, so spawns return nullptr until another controller's
// Awake fills the slot.
void FloatingTextController::UnloadStatic() {
  State().styles.clear();
  State().pool.reset();
  State().instance = nullptr;
}

KILN_STATIC_RESET("FloatingTextController", Kiln::ResetScope::Session, &FloatingTextController::UnloadStatic,
                  [] { return Kiln::ResetStateText(State().styles.size(), State().pool != nullptr, State().instance != nullptr); })

}  // namespace Brindle
