#include "engine/physics/CapsuleCollider.h"

namespace engine {

HW_REGISTER_COMPONENT(CapsuleCollider);

void CapsuleCollider::DeclareFields(Fields<CapsuleCollider>& f) {
  f.Add("radius", &CapsuleCollider::radius);
  f.Add("height", &CapsuleCollider::height);
  f.Add("direction", &CapsuleCollider::direction);
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.axis = static_cast<uint8_t>(direction >= 0 && direction <= 2 ? direction : 1);
  s.isTrigger = isTrigger;
  s.center = center;
  s.size = {radius, height, 0};
  return s;
}

}  // namespace engine
