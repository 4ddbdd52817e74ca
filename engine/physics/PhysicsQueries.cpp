// Ray casts. Bullet's broad phase walks the ray; the callbacks below drop, before any exact test,
// bodies off the mask, triggers and bodies without a shape.

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using detail::FromBt;
using detail::PhysicsBody;
using detail::ToBt;

namespace {

// Bullet reports a hit only below the ray's full length, and its convex casts are accurate to
// a few ten-thousandths: the ray is cast a hair longer so that maxDistance is inclusive.
constexpr float kReach = 1.0f + 1e-5f;
constexpr float kLongest = 1e5f;

bool Sees(const btBroadphaseProxy* proxy, uint32_t mask) {
  if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
  const PhysicsBody* body = detail::BodyOf(proxy->m_clientObject);
  return body->solid && !body->trigger;
}

btVector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
  return normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
}

int ChildOf(const btCollisionWorld::LocalRayResult& r) { return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1; }

struct Closest final : btCollisionWorld::RayResultCallback {
  explicit Closest(uint32_t mask) : mask_(mask) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Sees(proxy, mask_); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = WorldNormal(r, normalInWorldSpace);
    child = ChildOf(r);
    return r.m_hitFraction;
  }
  uint32_t mask_;
  btVector3 normal{0, 0, 0};
  int child = -1;
};

struct All final : btCollisionWorld::RayResultCallback {
  struct Hit {
    const btCollisionObject* object;
    int child;
    float fraction;
    btVector3 normal;
  };
  All(uint32_t mask, std::vector<Hit>& hits) : mask_(mask), hits_(hits) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Sees(proxy, mask_); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_collisionObject = r.m_collisionObject;
    hits_.push_back({r.m_collisionObject, ChildOf(r), r.m_hitFraction, WorldNormal(r, normalInWorldSpace)});
    return m_closestHitFraction;  // keep the whole ray
  }
  uint32_t mask_;
  std::vector<Hit>& hits_;
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                LayerMask layerMask) const {
  const float length = glm::length(direction);
  if (!(length > 1e-12f) || !(maxDistance > 0.0f)) return std::nullopt;
  const Vec3 dir = direction / length;
  const float reach = std::min(maxDistance, kLongest) * kReach;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  Closest cb(layerMask.bits);
  world_->rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  const PhysicsBody& body = *detail::BodyOf(cb.m_collisionObject);
  const int slot = SlotOf(body, cb.child);
  if (slot < 0) return std::nullopt;
  RaycastHit hit;
  hit.collider = slots_[slot].collider;
  hit.gameObject = &hit.collider->gameObject();
  hit.transform = &hit.collider->transform();
  hit.rigidbody = body.attached;
  hit.distance = cb.m_closestHitFraction * reach;
  hit.point = origin + dir * hit.distance;
  hit.normal = SafeNormalize(FromBt(cb.normal));
  return hit;
}

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                             std::vector<RaycastHit>& hits) const {
  hits.clear();
  const float length = glm::length(direction);
  if (!(length > 1e-12f) || !(maxDistance > 0.0f)) return 0;
  const Vec3 dir = direction / length;
  const float reach = std::min(maxDistance, kLongest) * kReach;
  thread_local std::vector<All::Hit> raw;
  raw.clear();
  All cb(layerMask.bits, raw);
  world_->rayTest(ToBt(origin), ToBt(origin + dir * reach), cb);
  for (const All::Hit& r : raw) {
    const PhysicsBody& body = *detail::BodyOf(r.object);
    const int slot = SlotOf(body, r.child);
    if (slot < 0) continue;
    RaycastHit hit;
    hit.collider = slots_[slot].collider;
    hit.gameObject = &hit.collider->gameObject();
    hit.transform = &hit.collider->transform();
    hit.rigidbody = body.attached;
    hit.distance = r.fraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = SafeNormalize(FromBt(r.normal));
    hits.push_back(hit);
  }
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(hits.size());
}

}  // namespace engine
