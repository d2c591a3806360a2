#include "Game/RaycastController.h"

#include <algorithm>
#include <cmath>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/RenderSystem.h"
#include "Framework/UI/UIController.h"
#include "Game/BaseHoleBehavior.h"
#include "Engine/Physics/Collider2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Game/BoardLayers.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Progression/PUController.h"
#include "Engine/StaticReset.h"

namespace Velmora {

bool RaycastController::isActive = false;
Brindle::CallbackList<> RaycastController::onInputActivated;

namespace {

void CollectClickables(const std::vector<Kiln::Collider2D*>& colliders, std::vector<IClickableObject*>& out) {
  out.clear();
  for (Kiln::Collider2D* c : colliders) {
    auto* clickable = c->GetGameObject().GetComponent<IClickableObject>();
    if (clickable == nullptr) continue;
    // A plank reached through two of its colliders is still one plank.
    if (std::find(out.begin(), out.end(), clickable) != out.end()) continue;
    out.push_back(clickable);
  }
}

}  // namespace

void RaycastController::Enable() {
  isActive = true;
  onInputActivated.Raise();
}

void RaycastController::UnloadStatic() {
  isActive = false;
  onInputActivated.Clear();
}

void RaycastController::SortByDepth(std::vector<IClickableObject*>& list) {
  // A plank and its own hole (0.005 apart) compare equal; the physics query would leave them in collider
  // creation order, which puts the plank first and hides the hole from the move rule. Among equals, holes
  // come first, so an aligned plank hole is always seen in front of its plank.
  std::stable_sort(list.begin(), list.end(), [](IClickableObject* a, IClickableObject* b) {
    const int order = static_cast<int>((a->Position().z - b->Position().z) * 100.0f);
    if (order != 0) return order < 0;
    return dynamic_cast<HoleBehavior*>(a) != nullptr && dynamic_cast<HoleBehavior*>(b) == nullptr;
  });
}

std::vector<IClickableObject*> RaycastController::HasOverlapCircle2D(Kiln::Vector2 point, float radius, int mask) {
  const std::vector<Kiln::Collider2D*> hits = Kiln::Physics2D::OverlapCircle(point, radius, mask);
  std::vector<IClickableObject*> result;
  CollectClickables(hits, result);
  SortByDepth(result);
  return result;
}

std::vector<IClickableObject*> RaycastController::OverlapPoint2D(Kiln::Vector2 point, int mask) {
  const std::vector<Kiln::Collider2D*> hits = Kiln::Physics2D::OverlapPoint(point, mask);
  std::vector<IClickableObject*> result;
  CollectClickables(hits, result);
  SortByDepth(result);
  return result;
}

bool RaycastController::GatesOpen() {
  return isActive && LevelController::IsRaycastEnabled() && LevelController::IsLevelLoaded() &&
         !Brindle::UIController::IsPopupOpened();
}

void RaycastController::Deliver(IClickableObject& target, Kiln::Vector3 position) {
  if (Brindle::PUController::SelectedPU() != nullptr) {
    Brindle::PUController::ApplyToElement(&target, position);
  } else {
    target.OnObjectClicked(position);
  }
}

void RaycastController::ProcessTap(Kiln::Vector3 worldPoint) {
  // Screws first: the head under the pointer takes the tap, whatever lies in front of it.
  if (StageLoader* loader = LevelController::GetStageLoader()) {
    ScrewBehavior* hit = nullptr;
    float best = 0.0f;
    for (ScrewBehavior* screw : loader->Screws()) {
      if (!screw->GetGameObject().ActiveInHierarchy() || !screw->HitsHead(worldPoint)) continue;
      const Kiln::Vector3 p = screw->Position();
      const float d = std::hypot(p.x - worldPoint.x, p.y - worldPoint.y);
      if (hit == nullptr || d < best) {
        hit = screw;
        best = d;
      }
    }
    if (hit != nullptr) {
      Deliver(*hit, worldPoint);
      return;
    }
  }

  // Until physics resumes after a stage load the planks are out of the physics world and queries would not
  // see them: a move now could go into a covered hole, so only screws take taps in that moment.
  if (StageLoader* loader = LevelController::GetStageLoader(); loader != nullptr && loader->IsPhysicsPaused()) return;
  const Kiln::Vector2 point{worldPoint.x, worldPoint.y};
  std::vector<IClickableObject*> list = OverlapPoint2D(point, BoardLayers::ClickQueryMask);
  if (list.empty()) return;
  if (list.size() == 1) {
    Deliver(*list.front(), worldPoint);
    return;
  }
  if (auto* hole = dynamic_cast<BaseHoleBehavior*>(list[list.size() - 2])) {
    const Kiln::Vector3 h = hole->Position();
    std::vector<IClickableObject*> around =
        HasOverlapCircle2D({h.x, h.y}, hole->PhysicsRadius(), BoardLayers::ClickQueryMask);
    if (around.empty()) return;
    if (ScrewBehavior::SelectedScrew() == nullptr) {
      Deliver(*around.front(), worldPoint);
    } else if (dynamic_cast<HoleBehavior*>(around.front()) != nullptr) {
      LevelController::ProcessClick(around);
    } else {
      // A plank lies over the hole without a hole of its own there: the move is refused.
      ScrewBehavior::SelectedScrew()->RefuseMove();
    }
    return;
  }
  Deliver(*list.front(), worldPoint);
}

void RaycastController::Update() {
  if (!GatesOpen() || !InputController::ClickPressedThisFrame()) return;
  const Kiln::Vector2 screen = InputController::MousePosition();
  Kiln::Vector3 world;
  if (Kiln::RenderSystem* render = Kiln::RenderSystem::Current()) {
    world = render->Camera().ScreenToWorld(screen);
  } else {
    Kiln::OrthoCamera camera;
    if (Kiln::App* app = Kiln::App::Current()) camera.SetViewport(app->Options().width, app->Options().height);
    world = camera.ScreenToWorld(screen);
  }
  ProcessTap(world);
}

KILN_STATIC_RESET("RaycastController", Kiln::ResetScope::Session, &RaycastController::UnloadStatic,
                  [] { return Kiln::ResetStateText(RaycastController::IsActive(), RaycastController::OnInputActivated().Count()); })

}  // namespace Velmora
