#pragma once
// Position, rotation and scale of a game object relative to its parent, and the parent/child tree.
//
// Units: positions in world units (metres); z is the depth used for drawing order, not a physics axis.
// Euler angles in degrees (z is the 2D rotation). The world matrix is cached and recomputed lazily after any
// change to this transform or an ancestor.
//
// Every GameObject owns exactly one Transform; it lives and dies with the object. Main thread only.

#include <cstddef>
#include <string_view>
#include <vector>

#include "Engine/Matrix4x4.h"
#include "Engine/Quaternion.h"
#include "Engine/Vector.h"

namespace Kiln {

class GameObject;

class Transform {
 public:
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  // The object this transform belongs to.
  GameObject& GetGameObject() const { return *gameObject; }

  // Local position relative to the parent.
  Vector3 LocalPosition() const { return localPosition; }
  // Sets the local position.
  void SetLocalPosition(Vector3 value);
  // Local rotation as Euler angles in degrees (as set, when set through Euler angles).
  Vector3 LocalEulerAngles() const;
  // Sets the local rotation from Euler angles in degrees.
  void SetLocalEulerAngles(Vector3 degrees);
  // Local rotation.
  Quaternion LocalRotation() const { return localRotation; }
  // Sets the local rotation.
  void SetLocalRotation(const Quaternion& value);
  // Local scale.
  Vector3 LocalScale() const { return localScale; }
  // Sets the local scale.
  void SetLocalScale(Vector3 value);
  // Sets local position and rotation at once (one invalidation).
  void SetLocalPositionAndRotation(Vector3 position, const Quaternion& rotation);

  // World position.
  Vector3 Position() const;
  // Moves the object so that its world position is value.
  void SetPosition(Vector3 value);
  // World rotation.
  Quaternion Rotation() const;
  // Sets the world rotation.
  void SetRotation(const Quaternion& value);
  // World rotation as Euler angles in degrees.
  Vector3 EulerAngles() const { return Rotation().ToEuler(); }
  // Sets the world rotation from Euler angles in degrees.
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::FromEuler(degrees)); }
  // World scale as the component-wise product of the scales up the tree (exact without skew).
  Vector3 LossyScale() const;

  // Local-to-world matrix (cached).
  const Matrix4x4& LocalToWorldMatrix() const;
  // World-to-local matrix.
  Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().InverseAffine(); }
  // Local point -> world point.
  Vector3 TransformPoint(Vector3 localPoint) const { return LocalToWorldMatrix().MultiplyPoint(localPoint); }
  // World point -> local point.
  Vector3 InverseTransformPoint(Vector3 worldPoint) const;
  // Local direction -> world direction (rotation only, no scale).
  Vector3 TransformDirection(Vector3 localDirection) const { return Rotation().Rotate(localDirection); }
  // World direction -> local direction (rotation only, no scale).
  Vector3 InverseTransformDirection(Vector3 worldDirection) const;
  // The world direction of local +x.
  Vector3 Right() const { return TransformDirection({1, 0, 0}); }
  // The world direction of local +y.
  Vector3 Up() const { return TransformDirection({0, 1, 0}); }

  // The parent, or nullptr at the root.
  Transform* Parent() const { return parent; }
  // Moves this transform under newParent (nullptr: to the root), as the last child. With worldPositionStays
  // the world position, rotation and scale are kept; without, the local values are kept. Making a transform
  // a child of itself or of its own descendant is refused (returns false, nothing changes).
  bool SetParent(Transform* newParent, bool worldPositionStays = true);
  // The topmost ancestor (itself at the root).
  Transform& Root();
  // Number of direct children.
  size_t ChildCount() const { return children.size(); }
  // Direct child by index (0 <= index < ChildCount()).
  Transform* GetChild(size_t index) const { return children[index]; }
  // The direct children in order.
  const std::vector<Transform*>& Children() const { return children; }
  // A descendant by path of names separated by '/', direct children first ("a/b"); nullptr when not found.
  Transform* Find(std::string_view path) const;
  // True when ancestor is this transform or one of its ancestors.
  bool IsChildOf(const Transform& ancestor) const;
  // Index among the parent's children (or among the root objects).
  size_t SiblingIndex() const;
  // Moves this transform to index among its siblings (clamped).
  void SetSiblingIndex(size_t index);
  // Makes this transform the last sibling (drawn last, on top in UI).
  void SetAsLastSibling();
  // Makes this transform the first sibling.
  void SetAsFirstSibling();

  // Counts changes of this transform or an ancestor (position, rotation, scale, parent): while it stays the
  // same, so do the world pose and scale, and a reader that remembers it can skip reading them again.
  uint64_t Revision() const { return revision; }
  // True after any change of this transform or an ancestor since ClearChanged (renderer and physics sync).
  bool HasChanged() const { return changed; }
  // Clears the changed flag.
  void ClearChanged() { changed = false; }

  // Watchers (the physics bodies that follow a transform) mark the transforms they read. Each change of a
  // watched transform or of an ancestor adds its watcher count to WatchedChangeCount, so while that count
  // stays the same no watched transform changed, and a reader that was in step with all of them can skip
  // reading them again. Main thread only, like every change of a transform.
  static uint64_t WatchedChangeCount() { return watchedChanges; }
  // Number of watchers of this transform.
  uint32_t WatcherCount() const { return watchers; }
  void AddWatcher() { ++watchers; }
  void RemoveWatcher() {
    if (watchers > 0) --watchers;
  }

 private:
  friend class GameObject;
  friend class World;
  explicit Transform(GameObject& owner);
  void Invalidate();
  const std::vector<Transform*>& SiblingList() const;

  GameObject* gameObject;
  Transform* parent = nullptr;
  std::vector<Transform*> children;
  // Slot in the top-level list while at the top level (see World::AddRoot).
  size_t rootSlot = 0;
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localEulerHint;
  bool eulerHintValid = true;
  Vector3 localScale = Vector3::One();
  mutable Matrix4x4 worldMatrix;
  mutable Quaternion worldRotation;
  mutable bool worldDirty = true;
  bool changed = true;
  uint32_t watchers = 0;
  uint64_t revision = 0;
  static inline uint64_t watchedChanges = 0;
};

}  // namespace Kiln
