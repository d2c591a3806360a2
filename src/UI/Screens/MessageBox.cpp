#include "UI/Screens/MessageBox.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/TutorialOverlay.h"
#include "Game/TutorialController.h"

namespace Velmora {

namespace {

struct Span {
  float lo = 0.0f;
  float hi = 0.0f;
};

// Spans that only touch do not overlap: 0..10 and 10..20 are clear of each other. Place needs
// this, as it moves the box exactly to a span's edge.
bool Overlaps(Span a, Span b) { return a.lo < b.hi && b.lo < a.hi; }

}  // namespace

void MessageBox::Init() { Disable(); }

void MessageBox::Activate(const std::string& text, Kiln::Vector3 worldPosition, float fontSize,
                          const std::vector<Kiln::RectF>& keepClear) {
  if (!rect || !messageText) return;
  messageText->text = text;
  messageText->fontSize = fontSize;
  bounce.Kill();
  // A bounce stopped midway can leave a smaller scale, so the box is at full scale while Place
  // measures it.
  GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
  GetGameObject().SetActive(true);
  Place(worldPosition, keepClear);
  GetTransform().SetLocalScale({BounceFrom, BounceFrom, 1.0f});
  bounce = Brindle::Tween::DoScale(GetTransform(), 1.0f, BounceSeconds).SetEasing(Brindle::Ease::Type::BackOut);
}

void MessageBox::Place(Kiln::Vector3 worldPosition, const std::vector<Kiln::RectF>& keepClear) {
  Brindle::Canvas* canvas = rect->RootCanvas();
  Kiln::RenderSystem* render = Kiln::RenderSystem::Current();
  if (canvas == nullptr || render == nullptr) return;
  const float scale = canvas->ScaleFactor();
  const float screenHeight = static_cast<float>(Brindle::Screen::Height());

  // The panel grows to its wrapped text.
  messageText->marginLeft = messageText->marginRight = messageText->marginTop = messageText->marginBottom = Padding;
  const Brindle::UIRect before = rect->CanvasRect();
  const float height = messageText->PreferredHeight(before.size.x - 2.0f * Padding) + 2.0f * Padding;
  rect->SetSizeDelta({rect->SizeDelta().x, height});

  // Canvas units, y upwards from the bottom of the screen.
  float centre = canvas->ScreenToCanvas(render->Camera().WorldToScreen(worldPosition)).y;
  const Brindle::UIRect placed = rect->CanvasRect();
  Span area{0.0f, screenHeight / scale};
  if (auto* parent = GetTransform().Parent() != nullptr ? GetTransform().Parent()->GetGameObject().GetComponent<Brindle::RectTransform>() : nullptr) {
    const Brindle::UIRect p = parent->CanvasRect();
    area = {p.min.y, p.Max().y};
  }
  const float half = height * 0.5f;
  auto clamp = [&](float c) { return std::clamp(c, area.lo + half + Clearance, std::max(area.lo + half + Clearance, area.hi - half - Clearance)); };
  std::vector<Span> avoid;
  for (const Kiln::RectF& r : keepClear) {
    const float left = r.x / scale;
    const float right = (r.x + r.w) / scale;
    if (right < placed.min.x || left > placed.Max().x) continue;
    avoid.push_back({(screenHeight - (r.y + r.h)) / scale - Clearance, (screenHeight - r.y) / scale + Clearance});
  }
  auto blocked = [&](float c) {
    for (const Span& s : avoid) {
      if (Overlaps({c - half, c + half}, s)) return true;
    }
    return false;
  };
  const float wanted = centre;
  centre = clamp(centre);
  // Off each rectangle on the side the box already leans to; the other side when the screen edge is in the way.
  for (size_t pass = 0; pass < avoid.size() * 2 && blocked(centre); ++pass) {
    for (const Span& s : avoid) {
      if (!Overlaps({centre - half, centre + half}, s)) continue;
      const bool above = centre >= (s.lo + s.hi) * 0.5f;
      float moved = clamp(above ? s.hi + half : s.lo - half);
      if (Overlaps({moved - half, moved + half}, s)) moved = clamp(above ? s.lo - half : s.hi + half);
      centre = moved;
    }
  }
  if (blocked(centre)) {
    // No place keeps the full clearance from everything (two rectangles close together on a short screen):
    // the nearest gap between them, or between one and the screen's edge, that the box fits in, with what
    // clearance the gap leaves, so it covers nothing it must keep clear of.
    std::vector<Span> bare;
    for (const Span& s : avoid) bare.push_back({s.lo + Clearance, s.hi - Clearance});
    std::sort(bare.begin(), bare.end(), [](Span a, Span b) { return a.lo < b.lo; });
    float gapLo = area.lo;
    float best = centre;
    float bestDistance = -1.0f;
    for (size_t i = 0; i <= bare.size(); ++i) {
      const float gapHi = i < bare.size() ? bare[i].lo : area.hi;
      const float slack = gapHi - gapLo - height;
      if (slack >= 0.0f) {
        const float margin = std::min(Clearance, slack * 0.5f);
        const float c = std::clamp(wanted, gapLo + half + margin, gapHi - half - margin);
        const float distance = std::abs(c - wanted);
        if (bestDistance < 0.0f || distance < bestDistance) {
          best = c;
          bestDistance = distance;
        }
      }
      if (i < bare.size()) gapLo = std::max(gapLo, bare[i].hi);
    }
    centre = best;
  }
  const Kiln::Vector2 at = rect->AnchoredPosition();
  rect->SetAnchoredPosition({at.x, at.y + (centre - placed.Center().y)});
}

void MessageBox::Disable() {
  bounce.Kill();
  GetGameObject().SetActive(false);
}

void MessageBox::ActivateTutorial() {
  if (Brindle::TutorialOverlay* overlay = Brindle::TutorialController::Overlay(); overlay != nullptr && rect) {
    overlay->LiftElement(*rect);
  }
}

bool MessageBox::IsShown() const { return GetGameObject().ActiveInHierarchy(); }

const std::string& MessageBox::Text() const {
  // Static, so the returned reference stays valid when there is no text object.
  static const std::string none;
  return messageText ? messageText->text : none;
}

}  // namespace Velmora
