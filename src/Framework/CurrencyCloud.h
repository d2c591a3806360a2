#pragma once
// The flying-currency cloud: coins pop out around a start rectangle, then fly one after another to a
// target rectangle (the coin panel). Each arrival is reported, and when the last coin has arrived the
// completion runs — that is where the reward is paid. Coins are drawn on an overlay canvas of their own
// (just below the toasts), made on first use in the current scene, from a pool.
//
// Nothing is lost: a flight always ends with its completion, also when its target disappears (the coins
// fly to where it was) or the cloud is destroyed by a scene load (the remaining arrivals and the completion
// run at once). Currencies are registered by name (the currency type's name, "Coins"); an unknown name uses
// default settings. Time: unscaled, so a paused game still pays out. Static service; main thread only.

#include <functional>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/CurrencyCloudSettings.h"

namespace Brindle {

class RectTransform;
class Canvas;
class ObjectPool;

class CurrencyCloud final : public Kiln::Component {
 public:
  // Name of the overlay object.
  static constexpr const char* OverlayName = "[Currency Cloud]";
  // Sorting order of the overlay canvas (toasts are at 32767).
  static constexpr int SortingOrder = 32000;

  // Registers (or replaces) the settings of a currency's cloud.
  static void RegisterCurrency(const std::string& name, const CurrencyCloudSettings& settings);
  // Flies elementsAmount coins of the named currency from spawn to target. onElementArrived runs with the
  // coin's index (0-based, in arrival order) as each one arrives; onCompleted once after the last (at once
  // when elementsAmount <= 0). Returns the flight's id.
  static int SpawnCurrency(const std::string& name, RectTransform& spawn, RectTransform& target, int elementsAmount,
                           std::function<void()> onCompleted, std::function<void(int)> onElementArrived = nullptr);
  // Coins flying now, over every flight.
  static size_t FlyingCount();
  // Coin objects made so far and alive (in use or pooled).
  static size_t PooledCount();
  // The overlay in the current scene, or nullptr.
  static CurrencyCloud* Instance();
  // Forgets settings and the overlay (in-process restart, tests); pending completions run first.
  static void UnloadStatic();

  void Update() override;
  void OnDestroy() override;

 private:
  struct Coin {
    Kiln::ObjectPtr<Kiln::GameObject> object;
    Kiln::Vector2 start;
    Kiln::Vector2 scatter;
    float waitSeconds = 0.0f;
    float elapsedSeconds = 0.0f;
    bool arrived = false;
  };
  struct Flight {
    int id = 0;
    CurrencyCloudSettings settings;
    Kiln::ObjectPtr<RectTransform> target;
    Kiln::Vector2 targetPoint;
    std::vector<Coin> coins;
    int arrivedCount = 0;
    std::function<void()> onCompleted;
    std::function<void(int)> onElementArrived;
  };
  static CurrencyCloud* EnsureOverlay();
  Kiln::Vector2 ToOverlay(const RectTransform& rect) const;
  bool StepFlight(Flight& flight, float dt);
  void FinishAll();

  Canvas* canvas = nullptr;
  ObjectPool* pool = nullptr;
  std::vector<Flight> flights;
  uint32_t rng = 0x2545F491u;
};

}  // namespace Brindle
