#pragma once
// What the physics sources share about Bullet: conversions, the broad-phase pair filter, and
// the way back from a Bullet object to its body record. Only the physics sources include this.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsBody.h"

namespace engine::detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline PhysicsBody* BodyOf(const btCollisionObject* o) { return static_cast<PhysicsBody*>(o->getUserPointer()); }
inline PhysicsBody* BodyOf(const void* clientObject) {
  return BodyOf(static_cast<const btCollisionObject*>(clientObject));
}

/// Decides in the broad phase which pairs Bullet looks at, so that pairs that can never matter
/// cost nothing after it: layer pairs switched off, two parts of one rigid body, pairs with no
/// rigid body on either side, and solid pairs where neither side can be pushed.
class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const LayerMatrix& matrix) : matrix_(matrix) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) | (p1->m_collisionFilterGroup & p0->m_collisionFilterMask)))
      return false;
    const PhysicsBody* a = BodyOf(p0->m_clientObject);
    const PhysicsBody* b = BodyOf(p1->m_clientObject);
    if (!a->attached && !b->attached) return false;
    if (a->attached == b->attached) return false;
    if (a->trigger || b->trigger) return matrix_.Triggers(a->layer, b->layer);
    if (!a->solid || !b->solid) return false;
    if (a->kind != PhysicsBody::Kind::Dynamic && b->kind != PhysicsBody::Kind::Dynamic) return false;
    return matrix_.Contacts(a->layer, b->layer);
  }

 private:
  const LayerMatrix& matrix_;
};

/// Bullet shapes of colliders, shared between colliders of the same kind and size (thousands of
/// units of one template use one capsule, which stays in cache for the narrow phase).
class ShapeCache {
 public:
  /// The shape of a collider at a transform scale.
  std::shared_ptr<btCollisionShape> Get(const ColliderShape& shape, const Vec3& scale);

 private:
  struct Key {
    ColliderShape::Kind kind;
    uint8_t axis;
    float a, b, c;  ///< the final sizes: half extents, or radius and cylinder length
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept;
  };
  std::unordered_map<Key, std::weak_ptr<btCollisionShape>, KeyHash> shapes_;
  size_t insertsSincePurge_ = 0;
};

}  // namespace engine::detail
