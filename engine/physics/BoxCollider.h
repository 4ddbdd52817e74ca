#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// An axis-aligned box in the object's local space.
class BoxCollider final : public Collider {
  HW_COMPONENT(BoxCollider, Collider)
 public:
  static void DeclareFields(Fields<BoxCollider>& f);

  Vec3 size{1, 1, 1};  ///< full size along the object's local axes, before scaling

  ColliderShape Shape() const override;
};

}  // namespace engine
