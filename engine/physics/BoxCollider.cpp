/*
 * Registers the box collider, declares its size as a field and describes it, before scaling, as a
 * ColliderShape.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

HW_REGISTER_COMPONENT(BoxCollider);

void BoxCollider::DeclareFields(Fields<BoxCollider>& f) { f.Add("size", &BoxCollider::size_); }

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.isTrigger = isTrigger_;
  s.center = center_;
  s.size = size_;
  return s;
}

}  // namespace engine
