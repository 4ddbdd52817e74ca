#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A sphere; under a non-uniform scale its radius follows the largest axis.
class SphereCollider final : public Collider {
  HW_COMPONENT(SphereCollider, Collider)
 public:
  static void DeclareFields(Fields<SphereCollider>& f);

  /// Before scaling; may change at run time (applies at the next step).
  float radius() const { return radius_; }
  void SetRadius(float radius) { Set(radius_, radius); }

  ColliderShape Shape() const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
