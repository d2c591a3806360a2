#include "Engine/Physics/PhysicsSystem.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/Collider2D.h"
#include "Engine/Physics/HingeJoint2D.h"
#include "Engine/Physics/PhysicsBodyLink.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

// Runs before other physics-phase hooks so game hooks of that phase see this frame's steps.
constexpr int HookOrder = -100;

// A fresh world whose joint removals reach the HingeJoint2D that owned them.
std::unique_ptr<PhysicsWorld> MakeWorld() {
  auto world = std::make_unique<PhysicsWorld>();
  world->SetJointGoodbye([](b2Joint* joint) {
    if (auto* owner = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer)) owner->JointDestroyedByWorld();
  });
  return world;
}

struct QueuedTrigger {
  ObjectPtr<Collider2D> a;
  ObjectPtr<Collider2D> b;
  bool enter = true;
};

// A body the simulation may move, beside its link: the step reads the body's state first and the link only
// when the pose must be written back.
struct Mover {
  b2Body* body;
  PhysicsBodyLink* link;
};

// The link and joint lists keep registration order, which every pass follows (runs with the same inputs stay
// identical). A removal blanks its entry in O(1); the blanks are squeezed out, order kept, before the next
// pass over the list, so taking down a board costs no more per body than building it.
struct SystemState {
  std::unique_ptr<PhysicsWorld> world;
  std::vector<PhysicsBodyLink*> links;
  size_t blankLinks = 0;
  // The links with a rigid body, in registration order; made again from links when they changed.
  std::vector<Mover> movers;
  bool moversStale = true;
  // True when every link was in step with its transform at the watched change count syncedChanges
  // (Transform::WatchedChangeCount): while that count stays the same, the sync has nothing to read.
  bool allSynced = false;
  uint64_t syncedChanges = 0;
  // True when every collider's shape owner had its object's layer at layer change count layerChanges
  // (GameObject::LayerChangeCount); a collider takes its layer when it enters the world.
  bool layersInStep = false;
  uint64_t layerChanges = 0;
  std::vector<Rigidbody2D*> forceQueue;
  std::vector<HingeJoint2D*> joints;
  size_t blankJoints = 0;
  std::vector<PhysicsTriggerEvent> rawEvents;
  std::vector<QueuedTrigger> queue;
  std::vector<Component*> recipients;
  bool delivering = false;
  // Id of the App the step is hooked into (0: none); a later App may live at the same address.
  uint64_t hookedAppId = 0;
  int hookId = 0;
  int quitListenerId = 0;
  std::function<void()> beforeStep;
  std::function<void()> afterStep;
};

SystemState& S();

// A registry list with the blanks left by removals squeezed out, order kept, and every entry told its new place.
template <typename T>
std::vector<T*>& Compacted(std::vector<T*>& list, size_t& blanks) {
  if (blanks > 0) {
    std::erase(list, nullptr);
    for (size_t k = 0; k < list.size(); ++k) list[k]->registryIndex = k;
    blanks = 0;
  }
  return list;
}

// The registered links, in order, without blanks.
std::vector<PhysicsBodyLink*>& Links() { return Compacted(S().links, S().blankLinks); }

// The registered joints, in order, without blanks.
std::vector<HingeJoint2D*>& Joints() { return Compacted(S().joints, S().blankJoints); }

SystemState& S() {
  static SystemState* state = [] {
    auto* s = new SystemState();  // never freed: components may outlive static destruction order
    s->world = MakeWorld();
    s->beforeStep = [] {
      PhysicsSystem::SyncTransforms();
      SystemState& st = S();
      for (Rigidbody2D* body : st.forceQueue) body->ApplyPendingForces();
      st.forceQueue.clear();
    };
    s->afterStep = [] {
      SystemState& st = S();
      if (st.moversStale) {
        st.movers.clear();
        for (PhysicsBodyLink* link : Links()) {
          if (link->rigidbody != nullptr) st.movers.push_back({link->body, link});
        }
        st.moversStale = false;
      }
      // The pushes change watched transforms themselves; when nothing else changed since the sync and each
      // push changed no watched transform but its own, every link is still in step afterwards.
      const uint64_t before = Transform::WatchedChangeCount();
      const bool inStep = st.allSynced && before == st.syncedChanges;
      uint64_t ownChanges = 0;
      for (const Mover& m : st.movers) {
        b2Body* body = m.body;
        b2BodyType type = body->GetType();
        if (type == b2_staticBody || !body->IsEnabled() || !body->IsAwake()) continue;
        if (type == b2_kinematicBody && body->GetLinearVelocity().LengthSquared() == 0.0f &&
            body->GetAngularVelocity() == 0.0f)
          continue;
        const Transform& transform = *m.link->transform;
        const uint64_t revision = transform.Revision();
        m.link->PushToTransform();
        ownChanges += (transform.Revision() - revision) * transform.WatcherCount();
      }
      if (inStep && Transform::WatchedChangeCount() - before == ownChanges) st.syncedChanges = Transform::WatchedChangeCount();
      PhysicsSystem::FlushTriggerEvents();
    };
    return s;
  }();
  return *state;
}

void Send(Collider2D& self, Collider2D& other, bool enter) {
  GameObject& object = self.GetGameObject();
  if (object.IsDestroyPending() || !object.ActiveInHierarchy()) return;
  SystemState& s = S();
  s.recipients.clear();
  for (const auto& c : object.Components()) s.recipients.push_back(c.get());
  for (Component* c : s.recipients) {
    if (c->IsDestroyPending()) continue;
    try {
      if (enter) {
        c->OnTriggerEnter2D(other);
      } else {
        c->OnTriggerExit2D(other);
      }
    } catch (const std::exception& e) {
      Log::Error(std::string("[Physics] ") + (enter ? "OnTriggerEnter2D" : "OnTriggerExit2D") + " on \"" +
                 object.Name() + "\" failed: " + e.what());
    }
  }
}

}  // namespace

PhysicsWorld& PhysicsSystem::World() { return *S().world; }

void PhysicsSystem::EnsureInstalled() {
  SystemState& s = S();
  App* app = App::Current();
  if (app == nullptr || app->Id() == s.hookedAppId) return;
  s.hookedAppId = app->Id();
  // A new App starts from the default settings whatever the previous one changed.
  s.world->ResetStepping();
  s.world->Box2D().SetGravity(b2Vec2(0.0f, -9.81f));
  for (int a = 0; a < 32; ++a) {
    for (int b = a; b < 32; ++b) {
      if (!s.world->LayersCollide(a, b)) s.world->SetLayersCollide(a, b, true);
    }
  }
  s.hookId = app->AddHook(FramePhase::Physics, HookOrder, [] { PhysicsSystem::FrameStep(); });
  // The App's hooks die with it; forget ours when it quits so the next App hooks again.
  if (s.quitListenerId != 0) Application::RemoveListener(s.quitListenerId);
  s.quitListenerId = Application::AddQuitListener([] {
    SystemState& st = S();
    st.hookedAppId = 0;
    st.hookId = 0;
  });
}

void PhysicsSystem::ResetStatic() {
  SystemState& s = S();
  // Box2D's broad phase, contact list and allocators keep the shape of everything a world ever held, and
  // the order of its contacts follows them: a world reused after a run solves the same stage in a
  // different order. A fresh world per engine start keeps identical inputs giving identical results.
  // It is replaced only when nothing refers to the old one any more (every body but the ground is gone).
  bool empty = Links().empty() && Joints().empty() && s.forceQueue.empty() && s.world->Box2D().GetBodyCount() == 1 &&
               s.world->Box2D().GetJointCount() == 0;
  if (empty) {
    s.world = MakeWorld();
  } else {
    Log::Warning("[Physics] physics objects outlived the engine reset; the physics world is kept");
    s.world->ResetStepping();
  }
  s.allSynced = false;
  s.moversStale = true;
  s.layersInStep = false;
  s.rawEvents.clear();
  s.queue.clear();
  s.recipients.clear();
  s.delivering = false;
  s.hookedAppId = 0;
  s.hookId = 0;
  s.quitListenerId = 0;  // Application::ResetStatic drops the listeners themselves
}

void PhysicsSystem::AddLink(PhysicsBodyLink& link) {
  SystemState& s = S();
  link.registryIndex = s.links.size();
  s.links.push_back(&link);
  link.transform->AddWatcher();
  s.moversStale = true;
  s.allSynced = false;
}

void PhysicsSystem::RemoveLink(PhysicsBodyLink& link) {
  // Order-keeping removal: the per-step passes visit bodies in registration order, which keeps runs
  // with the same inputs identical.
  SystemState& s = S();
  size_t i = link.registryIndex;
  if (i >= s.links.size() || s.links[i] != &link) return;
  s.links[i] = nullptr;
  ++s.blankLinks;
  link.transform->RemoveWatcher();
  s.moversStale = true;
}

void PhysicsSystem::QueueForces(Rigidbody2D& body) { S().forceQueue.push_back(&body); }

void PhysicsSystem::DropForces(Rigidbody2D& body) { std::erase(S().forceQueue, &body); }

void PhysicsSystem::AddJoint(HingeJoint2D& joint) {
  SystemState& s = S();
  joint.registryIndex = s.joints.size();
  s.joints.push_back(&joint);
}

void PhysicsSystem::RemoveJoint(HingeJoint2D& joint) {
  SystemState& s = S();
  size_t i = joint.registryIndex;
  if (i >= s.joints.size() || s.joints[i] != &joint) return;
  s.joints[i] = nullptr;
  ++s.blankJoints;
}

void PhysicsSystem::BodyCreated(Rigidbody2D& body) {
  std::vector<HingeJoint2D*> joints = Joints();
  for (HingeJoint2D* joint : joints) {
    if (joint->Uses(body)) joint->Build();
  }
}

void PhysicsSystem::SyncTransforms() {
  SystemState& s = S();
  if (s.allSynced && Transform::WatchedChangeCount() == s.syncedChanges) {
    FlushTriggerEvents();
    return;
  }
  for (PhysicsBodyLink* link : Links()) {
    // Most bodies of a board lie still: an untouched transform needs no reading.
    if (link->transform->Revision() == link->syncedRevision) continue;
    if (link->ScaleChanged()) {
      link->RecordScale();
      link->PullFromTransform();
      for (Collider2D* c : std::vector<Collider2D*>(link->colliders)) c->BuildPieces();
      if (link->rigidbody != nullptr) link->rigidbody->RefreshMass();
    } else if (link->TransformMoved()) {
      link->PullFromTransform();
    }
    link->syncedRevision = link->transform->Revision();
  }
  // Rebuilt pieces and masses touch no transform, so the count read now is the one every link is in step at.
  s.allSynced = true;
  s.syncedChanges = Transform::WatchedChangeCount();
  FlushTriggerEvents();
}

void PhysicsSystem::FlushTriggerEvents() {
  SystemState& s = S();
  if (s.world->HasTriggerEvents()) {
    s.rawEvents.clear();
    s.world->TakeTriggerEvents(s.rawEvents);
    for (const PhysicsTriggerEvent& e : s.rawEvents) {
      s.queue.push_back({static_cast<Collider2D*>(e.userA), static_cast<Collider2D*>(e.userB), e.enter});
    }
  }
  if (s.delivering || s.queue.empty()) return;
  s.delivering = true;
  // Callbacks may disable colliders and so add events; they are delivered by this loop, in order.
  for (size_t i = 0; i < s.queue.size(); ++i) {
    QueuedTrigger event = s.queue[i];
    Collider2D* a = event.a.Get();
    Collider2D* b = event.b.Get();
    if (a == nullptr || b == nullptr) continue;
    // The trigger's side hears first, whichever fixture Box2D listed first.
    if (!a->IsTrigger() && b->IsTrigger()) {
      std::swap(a, b);
      std::swap(event.a, event.b);
    }
    Send(*a, *b, event.enter);
    if (Collider2D* stillB = event.b.Get(); stillB != nullptr && event.a.Get() != nullptr) Send(*stillB, *a, event.enter);
    if (s.world->HasTriggerEvents()) {
      s.rawEvents.clear();
      s.world->TakeTriggerEvents(s.rawEvents);
      for (const PhysicsTriggerEvent& e : s.rawEvents) {
        s.queue.push_back({static_cast<Collider2D*>(e.userA), static_cast<Collider2D*>(e.userB), e.enter});
      }
    }
  }
  s.queue.clear();
  s.delivering = false;
}

void PhysicsSystem::DropTriggerEvents() {
  SystemState& s = S();
  s.rawEvents.clear();
  s.world->TakeTriggerEvents(s.rawEvents);
  s.rawEvents.clear();
}

void PhysicsSystem::FrameStep() {
  SystemState& s = S();
  if (!s.world->HasLayerRules()) {
    s.layersInStep = false;
  } else if (!s.layersInStep || GameObject::LayerChangeCount() != s.layerChanges) {
    // Layers live on the GameObjects; the collision matrix needs them on the shape owners.
    s.layerChanges = GameObject::LayerChangeCount();
    s.layersInStep = true;
    for (PhysicsBodyLink* link : Links()) {
      for (Collider2D* c : link->colliders) {
        PhysicsShapeOwner& owner = c->ShapeOwner();
        int layer = c->Layer();
        if (owner.layer != layer) {
          owner.layer = layer;
          s.world->Refilter(owner);
        }
      }
    }
  }
  s.world->Advance(Time::DeltaTime(), s.beforeStep, s.afterStep);
}

void PhysicsSystem::SingleStep() {
  SystemState& s = S();
  s.beforeStep();
  s.world->Step();
  s.afterStep();
}

bool PhysicsSystem::TryRenewWorld() {
  SystemState& s = S();
  if (!Joints().empty() || !s.forceQueue.empty() || s.world->Box2D().GetJointCount() != 0 || s.world->Box2D().IsLocked()) {
    return false;
  }
  std::vector<Collider2D*> colliders;
  for (PhysicsBodyLink* link : Links()) {
    if (link->rigidbody != nullptr) return false;
    colliders.insert(colliders.end(), link->colliders.begin(), link->colliders.end());
  }
  std::vector<ObjectPtr<Collider2D>> kept(colliders.begin(), colliders.end());
  for (Collider2D* c : colliders) c->Detach();
  const bool renewed = s.world->TryRenewSimulation();
  for (const ObjectPtr<Collider2D>& c : kept) {
    if (Collider2D* collider = c.Get()) collider->Reattach();
  }
  return renewed;
}

void PhysicsSystem::BeginBulkDrop() { S().world->BeginBulkDrop(); }

void PhysicsSystem::EndBulkDrop() {
  PhysicsWorld& world = *S().world;
  if (!world.DroppingInBulk()) return;
  // Still inside the drop: the colliders the renewal takes out and puts back in are set aside too.
  if (world.DroppedBodyCount() > 0 && world.BulkDropDepth() == 1) TryRenewWorld();
  world.EndBulkDrop();
}

// After the objects: their bodies and colliders leave the physics world as they go.
KILN_STATIC_RESET("PhysicsSystem", ResetScope::Engine, &PhysicsSystem::ResetStatic,
                  [] { return ResetStateText(Links().size(), Joints().size(), S().forceQueue.size(), S().queue.size(), S().hookedAppId); }, 1)

}  // namespace Kiln
