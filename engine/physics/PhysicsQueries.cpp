// Ray casts. The ray index hands over the bodies on the asked-for layers whose box (grown by a
// centimetre) the ray crosses, nearest first, and Bullet's exact test decides each. Triggers and
// bodies without a shape never reach that test.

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
constexpr btScalar kBoxPad = detail::RayIndex::kPad;

btVector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
  return normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
}

int ChildOf(const btCollisionWorld::LocalRayResult& r) { return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1; }

struct Closest final : btCollisionWorld::RayResultCallback {
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ++hits;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = WorldNormal(r, normalInWorldSpace);
    child = ChildOf(r);
    return r.m_hitFraction;
  }
  btVector3 normal{0, 0, 0};
  int child = -1;
  int hits = 0;  ///< closer hits taken so far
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

bool PhysicsWorld::RayBounds(const Collider& collider, LayerMask layerMask, Vec3& min, Vec3& max) const {
  if (collider.world_ != this || collider.slot_ < 0) return false;
  const PhysicsBody* body = slots_[collider.slot_].body;
  if (!body || !body->inWorld || !body->bt || !body->solid || body->trigger) return false;
  if (!((layerMask.bits >> (body->layer & 31)) & 1u)) return false;
  btVector3 lo, hi;
  body->bt->getCollisionShape()->getAabb(body->bt->getWorldTransform(), lo, hi);
  // Grown past the pad a ray's box test allows, so every body a ray could test lies inside.
  const btVector3 pad(2 * kBoxPad, 2 * kBoxPad, 2 * kBoxPad);
  min = FromBt(lo - pad);
  max = FromBt(hi + pad);
  return true;
}

bool PhysicsWorld::RayMayStrikeNear(const Vec3& origin, float reach, LayerMask layerMask) const {
  if (!(reach > 0.0f)) return false;
  rays_->Track(layerMask.bits, bodies_);
  // As far as Raycast's own segment goes.
  return rays_->AnyWithin(layerMask.bits, ToBt(origin), std::min(reach, kLongest) * kReach);
}

uint32_t PhysicsWorld::RaysMayStrike(const Vec3& origin, const Vec3* directions, const float* maxDistances, int count,
                                     LayerMask layerMask) const {
  constexpr int kMost = 32;
  count = std::clamp(count, 0, kMost);
  // Each ray's segment exactly as Raycast makes it, so that a box test here agrees with the one
  // that would offer the body to Bullet's test.
  const btVector3 from = ToBt(origin);
  btVector3 d[kMost], inv[kMost];
  uint32_t open = 0;
  btVector3 lo = from, hi = from;
  for (int i = 0; i < count; ++i) {
    Vec3 dir;
    float reach;
    if (!Prepare(origin, directions[i], maxDistances[i], dir, reach)) continue;
    const btVector3 to = ToBt(origin + dir * reach);
    d[i] = to - from;
    inv[i] = detail::InverseOf(d[i]);
    lo.setMin(to);
    hi.setMax(to);
    open |= 1u << i;
  }
  if (!open) return 0;
  rays_->Track(layerMask.bits, bodies_);
  // A body is offered to a ray only when the ray's segment enters its box grown by the pad, so
  // only bodies whose padded box touches the box around the segments need a look.
  uint32_t may = 0;
  const bool cannotRuleOut = rays_->AnyTouching(layerMask.bits, lo, hi, [&](const detail::RayIndex::Member& m) {
    const PhysicsBody& body = *m.body;
    if (!body.solid || body.trigger) return false;  // Raycast never tests these
    for (uint32_t left = open & ~may; left; left &= left - 1) {
      const int i = __builtin_ctz(left);
      btScalar entry;
      if (detail::SegmentEntersBox(m.lo, m.hi, kBoxPad, from, d[i], inv[i], entry)) may |= 1u << i;
    }
    return may == open;
  });
  return cannotRuleOut ? open : may;
}

void PhysicsWorld::ForEachRayTarget(LayerMask layerMask,
                                    const std::function<void(const Collider&, const Vec3&, const Vec3&)>& visit) const {
  rays_->Track(layerMask.bits, bodies_);
  const btVector3 pad(2 * kBoxPad, 2 * kBoxPad, 2 * kBoxPad);
  rays_->ForEach(layerMask.bits, [&](const detail::RayIndex::Member& m) {
    const PhysicsBody& body = *m.body;
    if (!body.solid || body.trigger) return;
    const Vec3 min = FromBt(m.lo - pad), max = FromBt(m.hi + pad);
    for (int slot : body.colliders)
      if (slot >= 0 && slots_[slot].collider) visit(*slots_[slot].collider, min, max);
  });
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                LayerMask layerMask) const {
  Vec3 dir;
  float reach;
  if (!Prepare(origin, direction, maxDistance, dir, reach)) return std::nullopt;
  rays_->Track(layerMask.bits, bodies_);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
  // Nearest boxes first: a hit lies inside its body's box, so a box that begins past the closest
  // hit cannot give a closer one. The distance is the one testing every body would give; of
  // bodies hit at the very same distance (a clone standing in its source) the first offered
  // wins, on every run alike.
  Closest cb;
  rays_->QueryNearest(layerMask.bits, from, to, [&](const detail::RayIndex::Member& m, btScalar) {
    const PhysicsBody& body = *m.body;
    if (!body.solid || body.trigger) return cb.m_closestHitFraction;
    btCollisionObject* o = body.bt.get();
    btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    return cb.m_closestHitFraction;
  });
  if (!cb.hasHit()) return std::nullopt;
  const PhysicsBody& body = *detail::BodyOf(cb.m_collisionObject);
  if (SlotOf(body, cb.child) < 0) return std::nullopt;
  return MakeHit(body, cb.child, cb.m_closestHitFraction * reach, origin, dir, FromBt(cb.normal));
}

bool PhysicsWorld::RaycastEndsOnTag(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                                    const std::string& tag) const {
  Vec3 dir;
  float reach;
  if (!Prepare(origin, direction, maxDistance, dir, reach)) return false;
  rays_->Track(layerMask.bits, bodies_);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
  // The collider a hit on `body` reports, as Raycast picks it.
  const auto hitCollider = [&](const PhysicsBody& body, int child) -> const Collider* {
    const int slot = SlotOf(body, child);
    return slot >= 0 ? slots_[slot].collider : nullptr;
  };
  const auto tagged = [&](const Collider* c) { return c && c->gameObject().CompareTag(tag); };
  // Whether any hit on `body` could be reported on a tagged collider.
  const auto mayEndOnTag = [&](const PhysicsBody& body) {
    if (!body.compound) return tagged(hitCollider(body, 0));
    for (int slot : body.colliders)
      if (slot >= 0 && tagged(slots_[slot].collider)) return true;
    return false;
  };
  // The walk is Raycast's, body for body, until the closest hit lies on an untagged collider.
  // From then on an untagged body is passed over: whatever it would give, the closest hit stays
  // untagged. The bound the walk keeps is then no lower than Raycast's, so it offers every body
  // Raycast would (and maybe more). A tagged body is still tested: a miss below the bound is a
  // miss below any lower one; a hit means the answer hangs on the bodies passed over, and the
  // ray is cast again in full.
  Closest cb;
  bool closestTagged = false, castAgain = false;
  rays_->QueryNearest(layerMask.bits, from, to, [&](const detail::RayIndex::Member& m, btScalar) {
    const PhysicsBody& body = *m.body;
    if (!body.solid || body.trigger) return cb.m_closestHitFraction;
    const bool passing = cb.hasHit() && !closestTagged;
    if (passing && !mayEndOnTag(body)) return cb.m_closestHitFraction;
    btCollisionObject* o = body.bt.get();
    const int before = cb.hits;
    btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    if (cb.hits == before) return cb.m_closestHitFraction;
    if (passing) {
      castAgain = true;
      return btScalar(0);  // ends the walk
    }
    closestTagged = tagged(hitCollider(body, cb.child));
    return cb.m_closestHitFraction;
  });
  if (castAgain) {
    const std::optional<RaycastHit> hit = Raycast(origin, direction, maxDistance, layerMask);
    return hit && hit->collider && hit->collider->gameObject().CompareTag(tag);
  }
  return cb.hasHit() && closestTagged;
}

std::optional<RaycastHit> PhysicsWorld::RaycastEveryBody(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                         LayerMask layerMask) const {
  Vec3 dir;
  float reach;
  if (!Prepare(origin, direction, maxDistance, dir, reach)) return std::nullopt;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
  Closest cb;
  for (const auto& owned : bodies_) {
    const PhysicsBody& body = *owned;
    if (!body.inWorld || !body.solid || body.trigger || !((layerMask.bits >> (body.layer & 31)) & 1u)) continue;
    btCollisionObject* o = body.bt.get();
    btVector3 lo, hi;
    btScalar entry;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    if (!detail::SegmentEntersBox(lo, hi, kBoxPad, from, to - from, entry)) continue;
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
  rays_->Query(layerMask.bits, from, to, [&](const detail::RayIndex::Member& m) {
    const PhysicsBody& body = *m.body;
    if (!body.solid || body.trigger) return;
    btCollisionObject* o = body.bt.get();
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
