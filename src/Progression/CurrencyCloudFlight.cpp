/*
 * Spawns a ring of coin labels around one UI element and flies them to another, reporting once
 * when the last has landed. The coins' tweens share a countdown and the callback, which therefore
 * outlive the call to Fly. The wallet's amount is not touched here.
 */
#include "Progression/CurrencyCloudFlight.h"

#include <cmath>
#include <memory>
#include <string>

#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Progression/Currency.h"
#include "Progression/CurrencyController.h"

namespace Velmora {

void CurrencyCloudFlight::Fly(CurrencyType type, int count, Brindle::RectTransform* spawnPoint,
                              Brindle::RectTransform* targetPoint, std::function<void()> onArrived) {
  Brindle::Canvas* canvas = spawnPoint != nullptr ? spawnPoint->RootCanvas() : nullptr;
  // Both points must lie on the same canvas, as the coins move in its coordinates. Otherwise
  // onArrived runs at once, so a caller waiting for it still continues.
  if (count <= 0 || canvas == nullptr || targetPoint == nullptr || targetPoint->RootCanvas() != canvas) {
    if (onArrived) onArrived();
    return;
  }
  const Currency& currency = CurrencyController::GetCurrency(type);
  std::string icon = currency.floatingCloud.specialPrefab.empty() ? currency.icon : currency.floatingCloud.specialPrefab;
  float radius = currency.floatingCloud.radius;
  Kiln::Vector2 from = spawnPoint->CanvasRect().Center();
  Kiln::Vector2 to = targetPoint->CanvasRect().Center();

  auto remaining = std::make_shared<int>(count);
  auto done = std::make_shared<std::function<void()>>(std::move(onArrived));
  for (int i = 0; i < count; ++i) {
    Kiln::GameObject* coin = Kiln::GameObject::Create("Flying " + CurrencyTypeName(type), &canvas->GetTransform());
    auto* rect = Brindle::RectTransform::Ensure(*coin);
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta({72, 72});
    // Spread evenly on a circle so the burst reads as a cloud, not a line.
    float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    // With 4 coins and radius 120 the offsets are about (120, 0), (0, 120), (-120, 0) and (0,
    // -120).
    rect->SetAnchoredPosition({from.x + std::cos(angle) * radius, from.y + std::sin(angle) * radius});
    auto* label = coin->AddComponent<Brindle::Text>();
    label->text = "<sprite name=" + icon + ">";
    label->fontSize = 64.0f;
    Kiln::ObjectPtr<Kiln::GameObject> alive(coin);
    // Coin i leaves i * StaggerSeconds late, so the last lands after FlightSeconds + (count - 1) *
    // StaggerSeconds.
    Brindle::Tween::DoAnchoredPosition(*rect, to, FlightSeconds)
        .SetDelay(StaggerSeconds * static_cast<float>(i))
        .SetEasing(Brindle::Ease::Type::SineIn)
        .OnComplete([alive, remaining, done] {
          if (alive) Kiln::Destroy(alive.Get());
          // Counts down even if the coin object is already gone, so that coin cannot hold back the
          // callback.
          if (--*remaining == 0 && *done) (*done)();
        });
  }
}

}  // namespace Velmora
