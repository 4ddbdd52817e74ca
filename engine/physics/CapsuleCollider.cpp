/*
 * Turns a capsule's editable fields into the plain shape description that the physics world
 * compares and builds from.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

HW_REGISTER_COMPONENT(CapsuleCollider);

void CapsuleCollider::DeclareFields(Fields<CapsuleCollider>& f) {
  f.Add("radius", &CapsuleCollider::radius_);
  f.Add("height", &CapsuleCollider::height_);
  f.Add("direction", &CapsuleCollider::direction_);
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  // A direction outside 0 to 2, say 3 or -1, falls back to 1, the y axis.
  s.axis = static_cast<uint8_t>(direction_ >= 0 && direction_ <= 2 ? direction_ : 1);
  s.isTrigger = isTrigger_;
  s.center = center_;
  s.size = {radius_, height_, 0};
  return s;
}

}  // namespace engine
