#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/physics/BulletGlue.h"

namespace engine::detail {

namespace {
// Degenerate sizes (a flat box, a zero radius) would leave Bullet's collision routines without a
// volume to work with; a millimetre is below anything the game can see.
constexpr float kMinExtent = 1e-3f;
}  // namespace

size_t ShapeCache::KeyHash::operator()(const Key& k) const noexcept {
  size_t h = std::hash<int>{}(static_cast<int>(k.kind) * 4 + k.axis);
  for (float v : {k.a, k.b, k.c}) h = h * 1000003u ^ std::hash<float>{}(v);
  return h;
}

std::shared_ptr<btCollisionShape> ShapeCache::Get(const ColliderShape& shape, const Vec3& scale) {
  const Vec3 s = glm::abs(scale);
  Key key{shape.kind, 0, 0, 0, 0};
  switch (shape.kind) {
    case ColliderShape::Kind::Box: {
      const Vec3 half = glm::max(glm::abs(shape.size) * s * 0.5f, Vec3(kMinExtent));
      key.a = half.x, key.b = half.y, key.c = half.z;
      break;
    }
    case ColliderShape::Kind::Sphere:
      key.a = std::max(std::fabs(shape.size.x) * std::max({s.x, s.y, s.z}), kMinExtent);
      break;
    case ColliderShape::Kind::Capsule: {
      const int axis = shape.axis;
      const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      key.axis = static_cast<uint8_t>(axis);
      key.a = std::max(std::fabs(shape.size.x) * across, kMinExtent);
      key.b = std::max(0.0f, std::fabs(shape.size.y) * s[axis] - 2.0f * key.a);
      break;
    }
  }
  std::weak_ptr<btCollisionShape>& slot = shapes_[key];
  if (auto shared = slot.lock()) return shared;

  btCollisionShape* made = nullptr;
  switch (key.kind) {
    case ColliderShape::Kind::Box: {
      auto* box = new btBoxShape(btVector3(key.a, key.b, key.c));
      // Bullet rounds a box's corners by its margin, taken from inside the box: thin boxes
      // need a thinner one.
      const float smallest = std::min({key.a, key.b, key.c});
      if (box->getMargin() > smallest * 0.5f) box->setMargin(smallest * 0.5f);
      made = box;
      break;
    }
    case ColliderShape::Kind::Sphere: made = new btSphereShape(key.a); break;
    case ColliderShape::Kind::Capsule:
      if (key.axis == 0) made = new btCapsuleShapeX(key.a, key.b);
      else if (key.axis == 2) made = new btCapsuleShapeZ(key.a, key.b);
      else made = new btCapsuleShape(key.a, key.b);
      break;
  }
  std::shared_ptr<btCollisionShape> shared(made);
  slot = shared;
  if (++insertsSincePurge_ >= 256) {
    insertsSincePurge_ = 0;
    std::erase_if(shapes_, [](const auto& entry) { return entry.second.expired(); });
  }
  return shared;
}

}  // namespace engine::detail
