#pragma once
// The flying-coins effect: a few currency icons appear around a start rectangle and fly to a target
// rectangle on the same canvas; a callback runs once when the last one arrives. The icons are drawn through
// the icon registry with the currency's icon name (or its cloud's special icon). Main thread only.

#include <functional>

#include "Progression/CurrencyType.h"

namespace Brindle {
class RectTransform;
}

namespace Velmora {

class CurrencyCloudFlight {
 public:
  // Seconds one icon takes to fly, and the extra delay between two icons taking off.
  static constexpr float FlightSeconds = 0.6f;
  static constexpr float StaggerSeconds = 0.04f;

  // Flies count icons of the currency from spawnPoint to targetPoint and then runs onArrived. Without a
  // canvas (either rectangle missing or not on a canvas) or with count <= 0, onArrived runs at once so the
  // reward is never lost.
  static void Fly(CurrencyType type, int count, Brindle::RectTransform* spawnPoint, Brindle::RectTransform* targetPoint,
                  std::function<void()> onArrived);
};

}  // namespace Velmora
