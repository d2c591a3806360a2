#include "Engine/Transform.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "Engine/GameObject.h"
#include "Engine/World.h"

namespace Kiln {
namespace {
// A parent axis scaled to almost 0 yields 0 here instead of an infinite or NaN local scale.
float SafeDivide(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }
}  // namespace

Transform::Transform(GameObject& owner) : gameObject(&owner) {}

void Transform::Invalidate() {
  worldDirty = true;
  changed = true;
  ++revision;
  watchedChanges += watchers;
  for (Transform* child : children) child->Invalidate();
}

void Transform::SetLocalPosition(Vector3 value) {
  localPosition = value;
  Invalidate();
}

Vector3 Transform::LocalEulerAngles() const {
  // Returns the angles exactly as set: 370 reads back as 370, which a conversion from the
  // quaternion could not promise.
  if (eulerHintValid) return localEulerHint;
  return localRotation.ToEuler();
}

void Transform::SetLocalEulerAngles(Vector3 degrees) {
  localEulerHint = degrees;
  eulerHintValid = true;
  localRotation = Quaternion::FromEuler(degrees);
  Invalidate();
}

void Transform::SetLocalRotation(const Quaternion& value) {
  localRotation = value.Normalized();
  eulerHintValid = false;
  Invalidate();
}

void Transform::SetLocalScale(Vector3 value) {
  localScale = value;
  Invalidate();
}

void Transform::SetLocalPositionAndRotation(Vector3 position, const Quaternion& rotation) {
  localPosition = position;
  localRotation = rotation.Normalized();
  eulerHintValid = false;
  Invalidate();
}

const Matrix4x4& Transform::LocalToWorldMatrix() const {
  if (worldDirty) {
    Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    if (parent != nullptr) {
      worldMatrix = parent->LocalToWorldMatrix() * local;
      // Rotation is cached beside the matrix in the same pass, since the matrix also has scale
      // mixed in.
      worldRotation = parent->Rotation() * localRotation;
    } else {
      worldMatrix = local;
      worldRotation = localRotation;
    }
    worldDirty = false;
  }
  return worldMatrix;
}

Vector3 Transform::Position() const {
  if (parent == nullptr) return localPosition;
  return LocalToWorldMatrix().Translation();
}

void Transform::SetPosition(Vector3 value) {
  SetLocalPosition(parent == nullptr ? value : parent->InverseTransformPoint(value));
}

Quaternion Transform::Rotation() const {
  // Called only for its side effect of refreshing worldRotation.
  LocalToWorldMatrix();
  return worldRotation;
}

void Transform::SetRotation(const Quaternion& value) {
  SetLocalRotation(parent == nullptr ? value : parent->Rotation().Inverse() * value);
}

Vector3 Transform::LossyScale() const {
  Vector3 s = localScale;
  for (const Transform* p = parent; p != nullptr; p = p->parent) s = Vector3::Scale(s, p->localScale);
  return s;
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
  return LocalToWorldMatrix().InverseAffine().MultiplyPoint(worldPoint);
}

Vector3 Transform::InverseTransformDirection(Vector3 worldDirection) const {
  return Rotation().Inverse().Rotate(worldDirection);
}

const std::vector<Transform*>& Transform::SiblingList() const {
  return parent != nullptr ? parent->children : World::Roots();
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent) return true;
  if (newParent != nullptr && newParent->IsChildOf(*this)) return false;
  Vector3 worldPosition = Position();
  Quaternion worldRot = Rotation();
  Vector3 worldScale = LossyScale();
  const bool wasActiveAbove = parent == nullptr || parent->GetGameObject().ActiveInHierarchy();

  if (parent == nullptr) {
    World::RemoveRoot(*this);
  } else if (auto at = std::find(parent->children.rbegin(), parent->children.rend(), this);
             at != parent->children.rend()) {
    // From the back: children added last (pooled pieces placed on a board) leave first.
    parent->children.erase(std::next(at).base());
  }
  parent = newParent;
  if (parent == nullptr) {
    World::AddRoot(*this);
  } else {
    parent->children.push_back(this);
  }

  if (worldPositionStays) {
    if (parent == nullptr) {
      localPosition = worldPosition;
      localRotation = worldRot;
      localScale = worldScale;
    } else {
      localPosition = parent->InverseTransformPoint(worldPosition);
      localRotation = (parent->Rotation().Inverse() * worldRot).Normalized();
      Vector3 ps = parent->LossyScale();
      localScale = {SafeDivide(worldScale.x, ps.x), SafeDivide(worldScale.y, ps.y), SafeDivide(worldScale.z, ps.z)};
    }
    eulerHintValid = false;
  }
  Invalidate();
  // The subtree's activity follows from its own flags and whether everything above is active.
  const bool activeAbove = parent == nullptr || parent->GetGameObject().ActiveInHierarchy();
  if (activeAbove != wasActiveAbove) World::RefreshActivation(*gameObject);
  return true;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent != nullptr) t = t->parent;
  return *t;
}

// Takes the first child matching each name and never backtracks, so with two children named "a",
// "a/b" searches only the first. An empty path gives nullptr, and "a/" gives the same result as
// "a".
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : current->children) {
      if (child->gameObject->Name() == part) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent) {
    if (t == &ancestor) return true;
  }
  return false;
}

size_t Transform::SiblingIndex() const {
  const auto& list = SiblingList();
  return static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(size_t index) {
  if (parent == nullptr) {
    World::MoveRoot(*this, index);
  } else {
    auto& list = parent->children;
    std::erase(list, this);
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
  }
  changed = true;
}

void Transform::SetAsLastSibling() { SetSiblingIndex(SiblingList().size()); }

void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

}  // namespace Kiln
