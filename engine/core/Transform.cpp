/*
 * Keeps each transform's world matrix, position and rotation as caches over its local values. A
 * change travels down the tree as stale marks: setters write a local value and call Touch, which
 * marks this transform and, through MarkChildrenDirty, those below. A read travels up: the Update
 * methods refresh the parent first, then combine its result with the local values. World setters
 * convert their argument into the parent's space and end in the local setters, so marking happens
 * in one place. Roots answer position and rotation straight from the local values.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

HW_REGISTER_COMPONENT(Transform);

void Transform::DeclareFields(Fields<Transform>& f) {
  f.Add("position", &Transform::localPosition_);
  f.Add("rotation", &Transform::localRotation_);
  f.Add("scale", &Transform::localScale_);
}

Transform::~Transform() {
  // Unlink so that neither the parent nor the children keep a pointer to this transform; the
  // scene unlinks whole trees before freeing them, this covers templates and stray cases.
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  for (Transform* child : children_) child->parent_ = nullptr;
}

void Transform::OnValidate() {
  // The rotation code relies on unit quaternions, and loaded data need not hold one.
  localRotation_ = glm::normalize(localRotation_);
  Touch(true);
}

void Transform::Touch(bool rotation) {
  ++version_;
  dirty_ = true;
  positionDirty_ = true;
  if (rotation) rotationDirty_ = true;
  MarkChildrenDirty(rotation);
}

// The version grows once per read, not once per change: if a parent moves three times before
// anyone reads this child, the child's version rises by one.
void Transform::MarkDirty(bool rotation) {
  // Already stale in all this change affects, and so is everything below; otherwise something
  // read since the last change is out of date now.
  if (dirty_ && positionDirty_ && (!rotation || rotationDirty_)) return;
  ++version_;
  dirty_ = true;
  positionDirty_ = true;
  if (rotation) rotationDirty_ = true;
  MarkChildrenDirty(rotation);
}

// Stops at once when the children are already stale in what this change affects. A rotation change
// after a mere move still walks down unless childrenRotationDirty_ is set too, because the
// children's rotations may be fresh.
void Transform::MarkChildrenDirty(bool rotation) {
  if (childrenDirty_ && (!rotation || childrenRotationDirty_)) return;
  for (Transform* child : children_) child->MarkDirty(rotation);
  childrenDirty_ = true;
  if (rotation) childrenRotationDirty_ = true;
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.0f), localScale_);
  // Exact comparison on purpose: SetPosition replaces the matrix inverse by a subtraction on the
  // strength of this flag, so a nearly identity rotation must not count.
  const bool plain = localRotation_ == kIdentityRotation && localScale_ == Vectors::one;
  if (parent_) {
    parent_->UpdateWorld();
    world_ = parent_->world_ * local;
    translationOnly_ = plain && parent_->translationOnly_;
    // This child is fresh now, so the parent's next change has to visit its children again.
    // Without this reset MarkChildrenDirty would stop early and the child would keep an outdated
    // matrix.
    parent_->childrenDirty_ = false;
  } else {
    world_ = local;
    translationOnly_ = plain;
  }
  worldPosition_ = Vec3(world_[3]);
  dirty_ = false;
  positionDirty_ = false;
}

void Transform::UpdatePosition() const {
  if (!positionDirty_) return;
  if (dirty_ && parent_) {
    // The last column of parent * local, as the matrix product computes it (the local matrix's
    // last column is the local position and 1), without building the rest of either matrix.
    parent_->UpdateWorld();
    const Mat4& p = parent_->world_;
    worldPosition_ = Vec3(p[0] * localPosition_.x + p[1] * localPosition_.y + p[2] * localPosition_.z + p[3] * 1.0f);
    // The position counts as read, so the parent must mark its children again on its next change.
    // dirty_ stays set, since the matrix itself was not built and a later UpdateWorld still has to
    // do it.
    parent_->childrenDirty_ = false;
    positionDirty_ = false;
    return;
  }
  UpdateWorld();
}

void Transform::UpdateRotation() const {
  if (!rotationDirty_) return;
  if (parent_) {
    parent_->UpdateRotation();
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    parent_->childrenRotationDirty_ = false;
  } else {
    // rotation() never reads this copy on a root, but the children's UpdateRotation does.
    worldRotation_ = localRotation_;
  }
  rotationDirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  Touch(false);
}

void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  Touch(true);
}

void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  Touch(false);
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  UpdatePosition();
  return worldPosition_;
}

void Transform::SetPosition(const Vec3& p) {
  if (!parent_) {
    SetLocalPosition(p);
    return;
  }
  // Fetching the matrix also brings the parent's translationOnly_ up to date, so it has to come
  // before the test below. With such a parent at (10, 0, 0), a world position of (12, 0, 5)
  // becomes the local (2, 0, 5).
  const Mat4& parentWorld = parent_->localToWorldMatrix();
  // Units stand under containers that neither turn nor scale; the inverse of such a matrix
  // moves a point by the opposite translation, and a subtraction gives that same result.
  if (parent_->translationOnly_) SetLocalPosition(p - Vec3(parentWorld[3]));
  else SetLocalPosition(Vec3(glm::inverse(parentWorld) * Vec4(p, 1.0f)));
}

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  UpdateRotation();
  return worldRotation_;
}

void Transform::SetRotation(const Quat& q) {
  if (!parent_) {
    SetLocalRotation(q);
    return;
  }
  // World rotation is parent times local, so the parent's part is taken off on the left: under a
  // parent with heading 90, a wanted heading of 120 is stored as 30.
  SetLocalRotation(glm::inverse(parent_->rotation()) * q);
}

// The two steps do not disturb each other, as each depends on the parent alone. The version grows
// twice.
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

// Multiplied up the chain on each call, not cached: a scale of (2, 1, 1) under (3, 1, 1) gives (6,
// 1, 1).
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
  return s;
}

Vec3 Transform::forward() const { return rotation() * Vectors::forward; }
Vec3 Transform::right() const { return rotation() * Vectors::right; }
Vec3 Transform::up() const { return rotation() * Vectors::up; }

const Mat4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::TransformPoint(const Vec3& local) const { return Vec3(localToWorldMatrix() * Vec4(local, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f)); }
// Directions take the rotation only, so unlike points they are neither moved nor scaled and keep
// their length.
Vec3 Transform::TransformDirection(const Vec3& local) const { return rotation() * local; }
Vec3 Transform::InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 d = target - position();
  // A target at this very position gives no direction to face, so the rotation stays as it is.
  if (glm::length(d) < 1e-6f) return;
  SetRotation(LookRotation(d, worldUp));
}

// A local delta is turned by the world rotation but not scaled, so its length is in world units.
void Transform::Translate(const Vec3& delta, bool local) {
  SetPosition(position() + (local ? rotation() * delta : delta));
}

void Transform::Rotate(const Vec3& eulerDegrees, bool local) {
  const Quat r = EulerToQuat(eulerDegrees);
  // Multiplying on the right turns around the transform's own axes, on the left around the
  // world's.
  if (local) SetLocalRotation(localRotation_ * r);
  else SetRotation(r * rotation());
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  const Quat r = AngleAxis(degrees, axis);
  // The offset from the point is turned, then the object by the same rotation, so it keeps its
  // side toward the point. Half a turn around the y axis through the origin takes (1, 0, 0) to
  // (-1, 0, 0).
  SetPosition(point + r * (position() - point));
  SetRotation(r * rotation());
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && (newParent == this || newParent->IsChildOf(*this))) {
    Log::Error("'" + gameObject().name() + "' cannot become a child of itself or of its own child");
    return;
  }
  if (newParent && newParent->gameObject().scene() != gameObject().scene()) {
    Log::Error("'" + gameObject().name() + "' cannot be parented to an object of another scene or template");
    return;
  }
  // Read while the old parent is still linked; afterwards these would be worked out from the new
  // one.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    if (parent_) {
      const Vec3 ps = parent_->lossyScale();
      // A parent scale of zero on an axis cannot be divided out, so the local scale there becomes
      // 0. Otherwise a world scale of 6 under a parent scale of 3 is stored as 2.
      localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                         ps.z != 0 ? worldScale.z / ps.z : 0);
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
      localPosition_ = Vec3(glm::inverse(parent_->localToWorldMatrix()) * Vec4(worldPos, 1.0f));
    } else {
      localScale_ = worldScale;
      localRotation_ = worldRot;
      localPosition_ = worldPos;
    }
  }
  // Needed even when the local values were kept, because the same values under another parent mean
  // another world placement.
  Touch(true);
  SceneObject& self = gameObject();
  // Taken before the refresh, so that the scene hears only of a real change. A root counts as
  // standing under an active parent.
  const bool wasActive = self.activeInHierarchy();
  self.RefreshActiveInHierarchy(parent_ ? parent_->gameObject().activeInHierarchy() : true);
  if (Scene* s = self.scene(); s && wasActive != self.activeInHierarchy()) s->OnActiveChanged(self, wasActive);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// A root gives 0, as its place among other roots is not kept here.
int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::find(s.begin(), s.end(), this));
  // Clamped after the removal, so the limit is the count without this one: among four siblings,
  // SetAsLastSibling asks for 4 and gets 3, the end. World values do not depend on the order, so
  // nothing is marked stale.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Each part is matched against direct children, and the first of that name is followed without
// going back: if two children are called "A" and only the second has a "B", "A/B" finds nothing.
// Empty parts and "." are skipped, so an empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const Transform* next = nullptr;
    for (const Transform* child : current->children_)
      if (child->gameObject().name() == part) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// Each SetParent takes the child out of children_, which ends the loop; going from the back spares
// shifting the others.
void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

}  // namespace engine
