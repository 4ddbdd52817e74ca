#include "engine/physics/BoxCollider.h"

namespace engine {

HW_REGISTER_COMPONENT(BoxCollider);

void BoxCollider::DeclareFields(Fields<BoxCollider>& f) { f.Add("size", &BoxCollider::size); }

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.isTrigger = isTrigger;
  s.center = center;
  s.size = size;
  return s;
}

}  // namespace engine
