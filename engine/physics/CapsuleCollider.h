#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A capsule along one of the object's local axes. `height` is the whole length, caps included
/// (a 0.15 radius, 0.7 tall unit has a 0.4 long cylinder); a height under twice the radius makes
/// a sphere. Scale along the axis stretches the height, the larger other scale the radius.
class CapsuleCollider final : public Collider {
  HW_COMPONENT(CapsuleCollider, Collider)
 public:
  static void DeclareFields(Fields<CapsuleCollider>& f);

  float radius = 0.5f;  ///< before scaling
  float height = 2.0f;  ///< end to end, caps included, before scaling
  int direction = 1;    ///< the axis: 0 = x, 1 = y, 2 = z

  ColliderShape Shape() const override;
};

}  // namespace engine
