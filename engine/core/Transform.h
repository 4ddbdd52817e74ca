#pragma once
// Transform: position, rotation and scale of a scene object, relative to its parent, and the
// ordered list of its children. World values are cached and recomputed on demand.

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
  HW_COMPONENT(Transform, Component)
 public:
  static void DeclareFields(Fields<Transform>& f);
  Transform() = default;
  ~Transform() override;

  // Local values, relative to the parent.
  const Vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p);
  const Quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q);
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s);

  // World values.
  Vec3 position() const;
  void SetPosition(const Vec3& p);
  Quat rotation() const;
  void SetRotation(const Quat& q);
  /// Euler angles in degrees, each in [0, 360); y is the heading.
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
  /// World scale, ignoring any skew from rotated, non-uniformly scaled parents.
  Vec3 lossyScale() const;
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const;  ///< world +z
  Vec3 right() const;    ///< world +x
  Vec3 up() const;       ///< world +y
  void SetForward(const Vec3& direction) { SetRotation(LookRotation(direction, Vectors::up)); }

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;
  Vec3 InverseTransformDirection(const Vec3& world) const;

  /// Turns forward toward `target`, keeping up as close to `worldUp` as possible.
  void LookAt(const Vec3& target, const Vec3& worldUp = Vectors::up);
  void LookAt(const Transform& target, const Vec3& worldUp = Vectors::up) { LookAt(target.position(), worldUp); }
  /// Moves by `delta` in world space, or in local axes when `local` is true.
  void Translate(const Vec3& delta, bool local = false);
  /// Rotates by Euler angles in degrees, around local axes by default.
  void Rotate(const Vec3& eulerDegrees, bool local = true);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents; by default the world position, rotation and scale stay where they are.
  /// A parent inside this transform's own subtree, or in another scene, is refused (logged).
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  /// A descendant by '/'-separated path of names ("Body/Muzzle"), or nullptr.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;
  void DetachChildren();

  /// Grows whenever this transform's world placement may have changed (its own or a parent's);
  /// lets physics and renderers skip work for what did not move.
  uint64_t version() const { return version_; }

  /// Fields set from data bypass the setters: the cached world values must be rebuilt.
  void OnValidate() override;

 private:
  friend class SceneObject;
  friend class Scene;
  /// One of this transform's own local values was set: its version grows and its world values,
  /// and those of everything below it, are stale (the rotation too when `rotation`).
  void Touch(bool rotation);
  /// A parent's placement changed: as Touch, but the version grows only if a value that change
  /// affects was read since the last one.
  void MarkDirty(bool rotation);
  void MarkChildrenDirty(bool rotation);
  void UpdateWorld() const;
  void UpdateRotation() const;
  void UpdatePosition() const;

  // What a moving unit reads and writes each frame first, close together; the matrix last.
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Transform* parent_ = nullptr;
  uint64_t version_ = 1;
  mutable Quat worldRotation_{1, 0, 0, 0};  ///< valid when !rotationDirty_
  mutable Vec3 worldPosition_{0, 0, 0};     ///< valid when !positionDirty_; roots read localPosition_
  /// World matrix, position and rotation stale. Invariants: a transform with a stale matrix has
  /// only descendants whose matrix and position are stale, and one with a stale rotation only
  /// descendants with stale rotations. The position alone can be brought up to date from the
  /// parent's matrix; a moved position leaves the rotations as they are.
  mutable bool dirty_ = true;
  mutable bool positionDirty_ = true;
  mutable bool rotationDirty_ = true;
  /// Every child is dirty (so every descendant is): marking this one dirty again need not visit
  /// them. Cleared when a child's world values are rebuilt. A unit moved every frame then
  /// touches its own transform only, not its model's.
  mutable bool childrenDirty_ = false;
  mutable bool childrenRotationDirty_ = false;
  /// The world matrix is a translation alone (no rotation or scale here or above): a world
  /// position then turns into a local one by a subtraction, with the matrix inverse's own result.
  mutable bool translationOnly_ = true;
  Vec3 localScale_{1, 1, 1};
  std::vector<Transform*> children_;
  mutable Mat4 world_{1.0f};  ///< local-to-world, valid when !dirty_
};

}  // namespace engine
