#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A sphere; under a non-uniform scale its radius follows the largest axis.
class SphereCollider final : public Collider {
  HW_COMPONENT(SphereCollider, Collider)
 public:
  static void DeclareFields(Fields<SphereCollider>& f);

  float radius = 0.5f;  ///< before scaling; may change at run time (applies at the next step)

  ColliderShape Shape() const override;
};

}  // namespace engine
