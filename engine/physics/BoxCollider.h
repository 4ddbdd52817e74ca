#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// An axis-aligned box in the object's local space.
class BoxCollider final : public Collider {
  HW_COMPONENT(BoxCollider, Collider)
 public:
  static void DeclareFields(Fields<BoxCollider>& f);

  /// Full size along the object's local axes, before scaling.
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& size) { Set(size_, size); }

  ColliderShape Shape() const override;

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace engine
