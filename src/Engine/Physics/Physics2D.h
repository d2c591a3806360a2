#pragma once
// The game's entry to 2D physics: collision ignoring per pair of colliders and per pair of layers, point and
// circle overlap queries by layer mask, gravity, and the fixed step length.
//
// Stepping: each frame the scaled game time is added up and a fixed step runs for every whole step length
// owed (default 1/50 s), at most MaxStepsPerFrame per frame (the rest is dropped, so a slow frame slows the
// simulation down rather than making the next frame slower). Setting a step length drops owed time that
// amounts to a whole new step or more, so a pause made with a very long step (10 s) ends without a burst of
// catch-up steps: the first frame after it runs one step.
//
// Queries see every enabled collider (triggers included) whose GameObject layer is in the mask, at the poses
// their transforms have now; each collider comes once, in the order the colliders were created.
//
// Main thread only. Units: world units (metres), seconds.

#include <cstdint>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Physics/Collider2D.h"
#include "Engine/Vector.h"

namespace Kiln {

class Physics2D {
 public:
  // Every layer.
  static constexpr int AllLayers = -1;
  // The layer queries skip by default.
  static constexpr int IgnoreRaycastLayer = 2;
  // Every layer but IgnoreRaycastLayer: the default mask of queries.
  static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);
  // The step length until SetStepLength, seconds.
  static constexpr float DefaultStepLength = 1.0f / 50.0f;

  // Makes two colliders ignore each other (true) or collide again (false). Works on disabled colliders too
  // and lasts until undone or one of them is destroyed.
  static void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore = true);
  // True when the two colliders ignore each other.
  static bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b);
  // True when the two colliders may touch: their layers collide, their collision groups agree and the
  // pair is not ignored.
  static bool CanCollide(const Collider2D& a, const Collider2D& b);
  // Makes every collider of layer a ignore every collider of layer b (true) or collide again (false).
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  // True when layers a and b ignore each other.
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  // Colliders with a piece that contains the point.
  static std::vector<Collider2D*> OverlapPoint(Vector2 point, int layerMask = DefaultRaycastLayers);
  // Colliders with a piece closer than radius to the centre.
  static std::vector<Collider2D*> OverlapCircle(Vector2 center, float radius, int layerMask = DefaultRaycastLayers);
  // The T components (first on each collider's object) of OverlapPoint's colliders; colliders whose object
  // has none are skipped; a T shared by two colliders of one object comes once.
  template <class T>
  static std::vector<T*> OverlapPointComponents(Vector2 point, int layerMask = DefaultRaycastLayers) {
    return ComponentsOf<T>(OverlapPoint(point, layerMask));
  }
  // The T components of OverlapCircle's colliders (see OverlapPointComponents).
  template <class T>
  static std::vector<T*> OverlapCircleComponents(Vector2 center, float radius, int layerMask = DefaultRaycastLayers) {
    return ComponentsOf<T>(OverlapCircle(center, radius, layerMask));
  }

  // Length of one fixed step, seconds.
  static float StepLength();
  // Sets the step length (values <= 0 are refused).
  static void SetStepLength(float seconds);
  // Fixed steps a frame may run at most (default 16).
  static void SetMaxStepsPerFrame(int steps);
  // Gravity, metres per second squared (default (0, -9.81)).
  static Vector2 Gravity();
  // Sets gravity.
  static void SetGravity(Vector2 value);
  // Fixed steps run since the App started.
  static int64_t StepCount();
  // Moves every body to its transform now (queries and steps do this by themselves).
  static void SyncTransforms();
  // Starts the simulation afresh, so that what is built next plays exactly as it would have in a new game,
  // whatever was simulated before. Only while no rigid body and no joint is in the world (colliders alone
  // are carried over); false, and nothing changed, otherwise.
  static bool TryRestartSimulation();

  // While one lives (a stage taken down), the bodies that leave the world are set aside instead of taken
  // out piece by piece, and go all at once when the outermost one ends: the simulation starts afresh then
  // (as TryRestartSimulation) when no rigid body and no joint is left, else they are destroyed one by one.
  // Trigger exits arrive exactly as without it. Nothing should step meanwhile (a step destroys them first).
  class BulkRemoval {
   public:
    BulkRemoval();
    ~BulkRemoval();
    BulkRemoval(const BulkRemoval&) = delete;
    BulkRemoval& operator=(const BulkRemoval&) = delete;
  };

 private:
  template <class T>
  static std::vector<T*> ComponentsOf(const std::vector<Collider2D*>& colliders) {
    std::vector<T*> found;
    for (Collider2D* c : colliders) {
      T* t = c->GetGameObject().GetComponent<T>();
      if (t == nullptr) continue;
      bool seen = false;
      for (T* f : found) seen = seen || f == t;
      if (!seen) found.push_back(t);
    }
    return found;
  }
};

}  // namespace Kiln
