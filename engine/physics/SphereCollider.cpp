/*
 * Describes the sphere as a ColliderShape, with the unscaled radius in the first size component
 * and zero in the other two.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

HW_REGISTER_COMPONENT(SphereCollider);

void SphereCollider::DeclareFields(Fields<SphereCollider>& f) { f.Add("radius", &SphereCollider::radius_); }

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.isTrigger = isTrigger_;
  s.center = center_;
  s.size = {radius_, 0, 0};
  return s;
}

}  // namespace engine
