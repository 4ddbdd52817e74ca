// Ray casts. The ray index hands over the bodies on the asked-for layers whose broad-phase
// volume the ray crosses; Bullet's exact test decides each. Triggers and bodies without a shape
// are dropped before that test.

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletGlue.h"
#include "engine/physics/RayIndex.h"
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
constexpr btScalar kBoxPad = 0.01f;  // metres

btVector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
  return normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
}

int ChildOf(const btCollisionWorld::LocalRayResult& r) { return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1; }

struct Closest final : btCollisionWorld::RayResultCallback {
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = WorldNormal(r, normalInWorldSpace);
    child = ChildOf(r);
    return r.m_hitFraction;
  }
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
  explicit All(std::vector<Hit>& hits) : hits_(hits) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_collisionObject = r.m_collisionObject;
    hits_.push_back({r.m_collisionObject, ChildOf(r), r.m_hitFraction, WorldNormal(r, normalInWorldSpace)});
    return m_closestHitFraction;  // keep the whole ray
  }
  std::vector<Hit>& hits_;
};

/// The ray, or false for one that cannot hit anything.
bool Prepare(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& dir, float& reach) {
  const float length = glm::length(direction);
  if (!(length > 1e-12f) || !(maxDistance > 0.0f)) return false;
  // A direction that is already of unit length is used as given, to the last bit.
  dir = std::fabs(length - 1.0f) < 1e-6f ? direction : direction / length;
  reach = std::min(maxDistance, kLongest) * kReach;
  (void)origin;
  return true;
}

/// Where the ray from `from` along `to - from` enters the body's tight box, as a fraction of the
/// ray, or false when it misses the box. The index hands over bodies by their padded broad-phase
/// boxes; in a crowd most of those a ray crosses it misses, and the exact cast is dear.
bool EntersBox(const btCollisionObject& o, const btVector3& from, const btVector3& to, btScalar& entry) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  // Padded well past the convex cast's own error, so a grazing hit it would report still counts.
  const btVector3 pad(kBoxPad, kBoxPad, kBoxPad);
  lo -= pad;
  hi += pad;
  const btVector3 d = to - from;
  btScalar t0 = 0, t1 = 1;
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    const btScalar inv = 1 / d[axis];
    btScalar a = (lo[axis] - from[axis]) * inv, b = (hi[axis] - from[axis]) * inv;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  entry = t0;
  return true;
}

}  // namespace

RaycastHit PhysicsWorld::MakeHit(const PhysicsBody& body, int child, float distance, const Vec3& origin,
                                 const Vec3& dir, const Vec3& normal) const {
  RaycastHit hit;
  const int slot = SlotOf(body, child);
  hit.collider = slots_[slot].collider;
  hit.gameObject = &hit.collider->gameObject();
  hit.transform = &hit.collider->transform();
  hit.rigidbody = body.attached;
  hit.distance = distance;
  hit.point = origin + dir * distance;
  hit.normal = SafeNormalize(normal);
  return hit;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                LayerMask layerMask) const {
  Vec3 dir;
  float reach;
  if (!Prepare(origin, direction, maxDistance, dir, reach)) return std::nullopt;
  rays_->Track(layerMask.bits, bodies_);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
  // The bodies whose boxes the ray enters, nearest entry first: the exact cast then stops at the
  // first box that starts beyond the closest hit, so a ray into a crowd casts against one or two
  // bodies, not all it crosses. A hit lies inside its body's box, so the result is the one
  // testing every body would give.
  struct Candidate {
    btScalar entry;
    const PhysicsBody* body;
  };
  static thread_local std::vector<Candidate> candidates;
  candidates.clear();
  rays_->Query(layerMask.bits, from, to, [&](const PhysicsBody& body) {
    if (!body.solid || body.trigger) return;
    btScalar entry;
    if (EntersBox(*body.bt, from, to, entry)) candidates.push_back({entry, &body});
  });
  // Insertion sort: a ray crosses a handful of boxes, ties keep the index's order (so runs
  // repeat exactly), and nothing is allocated.
  for (size_t i = 1; i < candidates.size(); ++i)
    for (size_t j = i; j > 0 && candidates[j].entry < candidates[j - 1].entry; --j) std::swap(candidates[j], candidates[j - 1]);
  Closest cb;
  for (const Candidate& c : candidates) {
    if (c.entry >= cb.m_closestHitFraction) break;
    btCollisionObject* o = c.body->bt.get();
    btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
  }
  if (!cb.hasHit()) return std::nullopt;
  const PhysicsBody& body = *detail::BodyOf(cb.m_collisionObject);
  if (SlotOf(body, cb.child) < 0) return std::nullopt;
  return MakeHit(body, cb.child, cb.m_closestHitFraction * reach, origin, dir, FromBt(cb.normal));
}

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                             std::vector<RaycastHit>& hits) const {
  hits.clear();
  Vec3 dir;
  float reach;
  if (!Prepare(origin, direction, maxDistance, dir, reach)) return 0;
  rays_->Track(layerMask.bits, bodies_);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
  static thread_local std::vector<All::Hit> raw;
  raw.clear();
  All cb(raw);
  rays_->Query(layerMask.bits, from, to, [&](const PhysicsBody& body) {
    if (!body.solid || body.trigger) return;
    btCollisionObject* o = body.bt.get();
    btScalar entry;
    if (!EntersBox(*o, from, to, entry)) return;
    btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
  });
  for (const All::Hit& r : raw) {
    const PhysicsBody& body = *detail::BodyOf(r.object);
    if (SlotOf(body, r.child) < 0) continue;
    hits.push_back(MakeHit(body, r.child, r.fraction * reach, origin, dir, FromBt(r.normal)));
  }
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(hits.size());
}

}  // namespace engine
