#include "Game/PlankBehavior.h"

#include <cmath>
#include <numbers>

#include "Engine/GameObject.h"
#include "Engine/Physics/Collider2D.h"
#include "Engine/Physics/Physics2D.h"
#include "Engine/Physics/PolygonCollider2D.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Prefab.h"
#include "Engine/Time.h"
#include "Engine/Quaternion.h"
#include "Engine/Render/ShapeRenderer.h"
#include "Game/BoardLook.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/BoardFeedback.h"
#include "Game/BoardLayers.h"
#include "Game/GameRandom.h"
#include "Game/LevelController.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/PlankLayerCue.h"
#include "Game/ScrewJointBehavior.h"
#include "Game/SkinsManager.h"

namespace Velmora {

namespace {

constexpr float RadToDeg = 180.0f / std::numbers::pi_v<float>;

float DistanceXY(Kiln::Vector3 a, Kiln::Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Leaves the plank inert until EnableColliders and StartSimulation are called. The body is looked
// up before DisableColliders, which also clears its motion.
void PlankBehavior::Awake() {
  GetGameObject().SetLayer(BoardLayers::Plank);
  spriteRenderer = GetGameObject().GetComponentInChildren<Kiln::ShapeRenderer>(true);
  layerCue = GetGameObject().GetComponentInChildren<PlankLayerCue>(true);
  rb = GetComponent<Kiln::Rigidbody2D>();
  polygonCollider = GetComponent<Kiln::PolygonCollider2D>();
  if (colliderType == ColliderType::Polygon) {
    if (polygonCollider != nullptr) colliders.push_back(polygonCollider);
  } else {
    for (Kiln::Collider2D* c : GetGameObject().GetComponents<Kiln::Collider2D>()) {
      if (c != polygonCollider) colliders.push_back(c);
    }
  }
  DisableColliders();
  StopSimulation();
}

void PlankBehavior::OnDestroy() {
  disableCase.Kill();
  swingCase.Kill();
}

void PlankBehavior::ResetMotion() {
  if (rb == nullptr) return;
  rb->ResetAccumulatedForces();
  rb->SetVelocity({0, 0});
  rb->SetAngularVelocity(0);
}

void PlankBehavior::Init(const PlankLevelData& record, const Kiln::Color& color, int id) {
  data = record;
  Kiln::Transform& t = GetTransform();
  t.SetPosition({record.position.x, record.position.y, -0.01f * (static_cast<float>(record.plankLayer) + 1.0f)});
  t.SetLocalEulerAngles(record.rotation);
  t.SetLocalScale(record.scale);
  if (spriteRenderer != nullptr) {
    spriteRenderer->SetColor(color);
    // Steps of two leave the odd order above each plank for its hole rings and layer mark: plank 3
    // draws at 6, its rings at 7, plank 4 at 8.
    spriteRenderer->SetSortingOrder(2 * id);
    // Higher layers cast longer shadows, so the stacking order reads at a glance.
    if (spriteRenderer->Shading().shadowAlpha > 0.0f) spriteRenderer->SetShading(BoardLook::Plank(record.plankLayer));
  }
  // A delayed removal from the plank's last use would otherwise discard it in the middle of the
  // new stage.
  disableCase.Kill();
  isBeingDisabled = false;
  // A pooled plank may come back kinematic from its last stage (held by two screws when that stage ended);
  // it would then neither swing on its first screw nor fall. Every stage starts its planks dynamic, so the
  // same stage plays the same whichever instance the pool hands out.
  if (rb != nullptr) rb->SetBodyType(Kiln::RigidbodyType2D::Dynamic);
  ResetMotion();
}

void PlankBehavior::ShowLayerCue(std::optional<LayerCue> cue) {
  if (layerCue != nullptr) layerCue->Draw(cue, Color(), SortingOrder());
}

void PlankBehavior::SetHoles(const std::vector<Kiln::Vector3>& holePostions, SkinsManager& skinsManager) {
  holes.clear();
  const Kiln::Vector3 scale = GetTransform().LocalScale();
  for (const Kiln::Vector3& p : holePostions) {
    PlankHoleBehavior* hole = nullptr;
    {
      // The hole's components hear that it is active only once it sits at its place on this plank, so its
      // collider goes straight onto the plank's body instead of onto a body of its own first.
      Kiln::BuildScope placing;
      hole = skinsManager.GetPlankHole();
      if (hole == nullptr) continue;
      hole->GetTransform().SetParent(&GetTransform(), false);
      // Offsets are world units in the plank's unrotated frame: undo the plank's scale.
      hole->GetTransform().SetLocalPosition({p.x / scale.x, p.y / scale.y, -0.005f / scale.z});
      hole->GetTransform().SetLocalEulerAngles({0, 0, 0});
      hole->GetTransform().SetLocalScale({1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z});
    }
    hole->Init(this);
    holes.push_back(hole);
  }
}

void PlankBehavior::EnableColliders() {
  for (Kiln::Collider2D* c : colliders) c->SetEnabled(true);
}

void PlankBehavior::DisableColliders() {
  for (Kiln::Collider2D* c : colliders) c->SetEnabled(false);
  ResetMotion();
}

void PlankBehavior::StartSimulation() {
  if (rb != nullptr) rb->SetSimulated(true);
}

void PlankBehavior::StopSimulation() {
  if (rb != nullptr) rb->SetSimulated(false);
}

// Distinct layers get distinct groups: layer 0 joins group 1, layer 2 group 3, layer -1 group -1.
// Without a record Layer() is 0, so Init comes first.
void PlankBehavior::CollideWithinLayerOnly() {
  // Group 0 would collide with every group, so layers 0 and up use 1 and up; negative layers keep their value.
  const int layer = Layer();
  const int group = layer >= 0 ? layer + 1 : layer;
  for (Kiln::Collider2D* c : colliders) c->SetCollisionGroup(group);
}

void PlankBehavior::IgnorePlank(const PlankBehavior& other) {
  for (Kiln::Collider2D* c : other.colliders) IgnoreCollider(*c);
}

void PlankBehavior::CollideWithPlank(const PlankBehavior& other) {
  for (Kiln::Collider2D* c : other.colliders) StopIgnoringCollider(*c);
}

void PlankBehavior::IgnoreCollider(Kiln::Collider2D& c) {
  for (Kiln::Collider2D* own : colliders) Kiln::Physics2D::IgnoreCollision(*own, c, true);
}

void PlankBehavior::StopIgnoringCollider(Kiln::Collider2D& c) {
  for (Kiln::Collider2D* own : colliders) Kiln::Physics2D::IgnoreCollision(*own, c, false);
}

int PlankBehavior::OccupiedHoleCount() const {
  int count = 0;
  for (const PlankHoleBehavior* h : holes) count += h->IsActive() ? 1 : 0;
  return count;
}

// The hole being pinned is not marked active yet, so a single active hole is the screw the plank
// hangs on. With none there is no pivot, and with two or more the plank is fixed.
void PlankBehavior::OnHoleAboutToBeSnapped(PlankHoleBehavior& hole, Kiln::Vector3 desiredHolePosition) {
  if (Kiln::Time::GameTime() < 0.1f) return;
  const PlankHoleBehavior* pivot = nullptr;
  int occupied = 0;
  for (const PlankHoleBehavior* h : holes) {
    if (!h->IsActive()) continue;
    ++occupied;
    pivot = h;
  }
  if (occupied != 1) return;
  float d = DistanceXY(hole.Position(), desiredHolePosition);
  if (d < 0.05f) return;
  const Kiln::Vector3 center = pivot->Position();
  Kiln::Transform& t = GetTransform();
  float step = 0.5f;
  // The plank keeps turning while the hole gets closer. A step that makes it worse is not taken
  // back; the next one goes the other way at half the size. The step runs 0.5, -0.25, 0.125,
  // -0.0625, 0.03125, -0.015625, so the fifth reversal ends the loop.
  while (std::fabs(step) > 0.02f) {
    // Turn the plank about the pivot around the view axis.
    const float rad = step / RadToDeg;
    const float c = std::cos(rad), s = std::sin(rad);
    const Kiln::Vector3 p = t.Position();
    const float rx = p.x - center.x, ry = p.y - center.y;
    // Position and angle must turn together, or the pivot hole would drift off its screw. Half a
    // degree moves a hole 2 units from the pivot by about 0.017 units.
    t.SetPosition({center.x + c * rx - s * ry, center.y + s * rx + c * ry, p.z});
    Kiln::Vector3 e = t.LocalEulerAngles();
    t.SetLocalEulerAngles({e.x, e.y, e.z + step});
    const float next = DistanceXY(hole.Position(), desiredHolePosition);
    if (next > d) step = -0.5f * step;
    d = next;
  }
}

// The hole is already marked free when this runs, so only the remaining screws count: going from
// two to one makes the body dynamic.
void PlankBehavior::OnHoleUnscrewed() {
  if (rb == nullptr) return;
  if (OccupiedHoleCount() > 1) {
    // Held by two or more screws: it stays where it is.
    rb->SetBodyType(Kiln::RigidbodyType2D::Kinematic);
    rb->SetVelocity({0, 0});
    rb->SetAngularVelocity(0);
  } else {
    rb->SetBodyType(Kiln::RigidbodyType2D::Dynamic);
    rb->WakeUp();
  }
  // Replacing the earlier callback means that several removals in one frame give one push. The
  // callback counts again, since another screw may have come or gone by then.
  swingCase.Kill();
  Kiln::ObjectPtr<PlankBehavior> self(this);
  swingCase = Brindle::Tween::NextFrame([self] {
    PlankBehavior* plank = self.Get();
    if (plank == nullptr || plank->rb == nullptr || plank->OccupiedHoleCount() != 1) return;
    plank->rb->AddTorque(GameRandom::CoinFlip() ? SwingTorque : -SwingTorque);
  });
  swingCase.SetUnscaledMode(true);
}

Kiln::Vector3 PlankBehavior::Position() const { return GetTransform().Position(); }

void PlankBehavior::DestroyPlank() {
  LevelController::UpdateDestroyedPlanks();
  Discard(false);
}

// The catch is reported at once and only the visible removal waits. A second call would report the
// plank again and restart the delay; IsBeingDisabled() tells a caller beforehand.
void PlankBehavior::Disable() {
  isBeingDisabled = true;
  LevelController::UpdateDestroyedPlanks();
  disableCase.Kill();
  Kiln::ObjectPtr<PlankBehavior> self(this);
  disableCase = Brindle::Tween::DelayedCall(0.3f, [self] {
    if (PlankBehavior* plank = self.Get()) {
      plank->Discard(true);
      BoardFeedback::PlaySound(BoardSound::PlankComplete);
    }
  });
}

void PlankBehavior::Discard(bool withParticle) {
  if (withParticle) {
    const Kiln::Vector3 p = GetTransform().Position();
    const Kiln::Vector3 from{p.x, p.y, 0.0f};
    // The burst is aimed at the point (0, 10). A plank at (10, 0) gives dir (-10, 10) and an angle
    // of atan2(10, 10), 45 degrees, which tips up towards the left.
    const Kiln::Vector3 dir = Kiln::Vector3{0.0f, 10.0f, 0.0f} - from;
    Kiln::Quaternion rotation = Kiln::Quaternion::Identity();
    if (dir.Length() > 1e-5f) {
      // Up (+y) turned about z onto dir (dir has no z part).
      rotation = Kiln::Quaternion::FromEuler({0, 0, std::atan2(-dir.x, dir.y) * RadToDeg});
    }
    BoardFeedback::PlayParticle("Confetti", p, rotation);
  }
  for (PlankHoleBehavior* hole : holes) hole->Discard();
  holes.clear();
  data.reset();
  GetGameObject().SetActive(false);
  DisableColliders();
  StopSimulation();
  GetTransform().SetPosition({0, 0, 0});
  disableCase.Kill();
  swingCase.Kill();
  // The flag stays up until the next frame, so code that runs later in this one still sees the
  // plank as on its way out.
  Kiln::ObjectPtr<PlankBehavior> self(this);
  Brindle::Tween::NextFrame([self] {
    if (PlankBehavior* plank = self.Get()) plank->isBeingDisabled = false;
  }).SetUnscaledMode(true);
}

// A plank with no holes at all, such as a discarded one, also counts as flying.
bool PlankBehavior::IsFlying() const {
  for (const PlankHoleBehavior* h : holes) {
    if (h->IsActive()) return false;
  }
  return true;
}

bool PlankBehavior::DoesPointOverlapsCollider(Kiln::Vector3 point) const {
  for (const Kiln::Collider2D* c : colliders) {
    if (c->OverlapPoint({point.x, point.y})) return true;
  }
  return false;
}

int PlankBehavior::SortingOrder() const { return spriteRenderer != nullptr ? spriteRenderer->SortingOrder() : 0; }

Kiln::Color PlankBehavior::Color() const { return spriteRenderer != nullptr ? spriteRenderer->GetColor() : Kiln::Color{}; }

}  // namespace Velmora
