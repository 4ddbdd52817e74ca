#include <algorithm>
#include <cmath>

#include "engine/physics/BulletGlue.h"

namespace engine::detail {

namespace {
// Degenerate sizes (a flat box, a zero radius) would leave Bullet's collision routines without a
// volume to work with; a millimetre is below anything the game can see.
constexpr float kMinExtent = 1e-3f;
}  // namespace

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& shape, const Vec3& scale) {
  const Vec3 s = glm::abs(scale);
  switch (shape.kind) {
    case ColliderShape::Kind::Box: {
      const Vec3 half = glm::max(glm::abs(shape.size) * s * 0.5f, Vec3(kMinExtent));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet rounds a box's corners by its margin, taken from inside the box: thin boxes
      // need a thinner one.
      const float smallest = std::min({half.x, half.y, half.z});
      if (box->getMargin() > smallest * 0.5f) box->setMargin(smallest * 0.5f);
      return box;
    }
    case ColliderShape::Kind::Sphere: {
      const float r = std::max(std::fabs(shape.size.x) * std::max({s.x, s.y, s.z}), kMinExtent);
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Kind::Capsule: {
      const int axis = shape.axis;
      const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float r = std::max(std::fabs(shape.size.x) * across, kMinExtent);
      const float length = std::fabs(shape.size.y) * s[axis];
      const float cylinder = std::max(0.0f, length - 2.0f * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
  }
  return std::make_unique<btSphereShape>(kMinExtent);
}

}  // namespace engine::detail
