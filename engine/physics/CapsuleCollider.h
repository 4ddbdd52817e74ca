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

  /// Before scaling.
  float radius() const { return radius_; }
  void SetRadius(float radius) { Set(radius_, radius); }
  /// End to end, caps included, before scaling.
  float height() const { return height_; }
  void SetHeight(float height) { Set(height_, height); }
  /// The axis: 0 = x, 1 = y, 2 = z.
  int direction() const { return direction_; }
  void SetDirection(int direction) { Set(direction_, direction); }

  ColliderShape Shape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace engine
