#include "engine/physics/SphereCollider.h"

namespace engine {

HW_REGISTER_COMPONENT(SphereCollider);

void SphereCollider::DeclareFields(Fields<SphereCollider>& f) { f.Add("radius", &SphereCollider::radius); }

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.isTrigger = isTrigger;
  s.center = center;
  s.size = {radius, 0, 0};
  return s;
}

}  // namespace engine
