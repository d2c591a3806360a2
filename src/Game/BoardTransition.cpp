#include "Game/BoardTransition.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardFeedback.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"

namespace Velmora {
namespace {

constexpr float PlankFadeSeconds = 0.3f;
constexpr float ScrewPopSeconds = 0.25f;

// Every renderer of an object and its children, with the colour each one had.
struct Faded {
  Kiln::ObjectPtr<Kiln::ShapeRenderer> renderer;
  Kiln::Color color;
};

// Each intro's number: a fade still running when the next stage is built (a restart in the middle of an
// intro) stops instead of writing old colours over the pooled planks' new ones.
uint64_t introSerial = 0;

}  // namespace

void BoardTransition::PlayCleared(BaseBehavior* board, std::function<void()> then) {
  BoardFeedback::PlaySound(BoardSound::PlankComplete);
  auto* renderer = board != nullptr ? board->GetGameObject().GetComponent<Kiln::ShapeRenderer>() : nullptr;
  if (renderer == nullptr) {
    Brindle::Tween::DelayedCall(ClearedSeconds, std::move(then));
    return;
  }
  Kiln::ObjectPtr<Kiln::ShapeRenderer> target(renderer);
  const Kiln::Color rest = renderer->GetColor();
  const Kiln::Color glow = rest.Lerp(Kiln::Color{1.0f, 1.0f, 1.0f, rest.a}, 0.3f);
  // Up and back down: the glow peaks at the middle of the transition.
  Brindle::Tween::DoFloat(0.0f, 1.0f, ClearedSeconds, [target, rest, glow](float t) {
    if (Kiln::ShapeRenderer* r = target.Get()) r->SetColor(rest.Lerp(glow, 1.0f - std::abs(2.0f * t - 1.0f)));
  }).OnComplete([target, rest, then = std::move(then)] {
    if (Kiln::ShapeRenderer* r = target.Get()) r->SetColor(rest);
    if (then) then();
  });
}

void BoardTransition::PlayIntro(const StageLoader& loader) {
  const uint64_t serial = ++introSerial;
  const std::vector<PlankBehavior*>& planks = loader.Planks();
  const float step = planks.size() > 1 ? (IntroSeconds - PlankFadeSeconds - ScrewPopSeconds) /
                                             static_cast<float>(std::min<size_t>(planks.size(), 12) - 1)
                                       : 0.0f;
  for (size_t i = 0; i < planks.size(); ++i) {
    auto faded = std::make_shared<std::vector<Faded>>();
    for (Kiln::ShapeRenderer* r : planks[i]->GetGameObject().GetComponentsInChildren<Kiln::ShapeRenderer>()) {
      faded->push_back({r, r->GetColor()});
      r->SetColor(r->GetColor().WithAlpha(0.0f));
    }
    Brindle::Tween::DoFloat(0.0f, 1.0f, PlankFadeSeconds, [faded, serial](float t) {
      if (serial != introSerial) return;
      for (const Faded& f : *faded) {
        if (Kiln::ShapeRenderer* r = f.renderer.Get()) r->SetColor(f.color.WithAlpha(f.color.a * t));
      }
    })
        .SetDelay(step * static_cast<float>(std::min<size_t>(i, 11)))
        .SetEasing(Brindle::Ease::Type::SineOut);
  }
  const float screwsAt = IntroSeconds - ScrewPopSeconds;
  for (ScrewBehavior* screw : loader.Screws()) {
    Kiln::Transform* visuals = screw->Visuals();
    if (visuals == nullptr || visuals == &screw->GetTransform()) continue;
    visuals->SetLocalScale({0.0f, 0.0f, 1.0f});
    Brindle::Tween::DoScale(*visuals, 1.0f, ScrewPopSeconds).SetDelay(screwsAt).SetEasing(Brindle::Ease::Type::BackOut);
  }
}

}  // namespace Velmora
